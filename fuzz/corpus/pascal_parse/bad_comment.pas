{ open comment
