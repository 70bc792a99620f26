var i: Integer; s: String;
procedure R(n: Integer); begin R(n + 1); end;
begin
  try R(0); except ShowMessage('caught: ' + ExceptionMessage); end;
  x := 1;
end.
