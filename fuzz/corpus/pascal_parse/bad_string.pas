begin s := 'unterminated
