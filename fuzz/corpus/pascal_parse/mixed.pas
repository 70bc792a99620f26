type R = record a: Integer; end;
var r: R; s: set of Char; a: array[1..2, 0..1] of String;
begin with r do a := 1; s := ['a'..'z']; case 'b' of 'a'..'c': ; end; try except on E: Exception do raise; end; end.
