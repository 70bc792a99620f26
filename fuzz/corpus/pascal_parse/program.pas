program Test;
uses Classes;
const N = 10; SS = 'ab''c'#13'x';
type TArr = array[1..3] of Integer;
  TRec = record a: Integer; b: String; end;
var i, sum: Integer; f: Extended; s: String; arr: TArr; d: array of String; r: TRec; c: Char; v: Variant;
function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
procedure Swap(var a, b: Integer);
var t: Integer;
begin t := a; a := b; b := t; end;
function Join(items: array of String; sep: String = ','): String;
var k: Integer;
begin
  Result := '';
  for k := 0 to High(items) do begin
    if k > 0 then Result := Result + sep;
    Result := Result + items[k];
  end;
end;
begin
  sum := 0;
  for i := 1 to N do sum := sum + i;
  ShowMessage(IntToStr(sum));
  ShowMessage(IntToStr(fib(20)));
  i := 3; sum := 4; Swap(i, sum); ShowMessage(Format('%d %d', [i, sum]));
  ShowMessage(Join(['a','b','c']));
  ShowMessage(Join(['a','b'], '-'));
  s := 'Hello'; c := s[2]; ShowMessage(c);
  s[1] := 'J'; ShowMessage(s);
  arr[2] := 5; ShowMessage(IntToStr(arr[2] * 2));
  SetLength(d, 2); d[0] := 'x'; d[1] := 'y'; ShowMessage(d[0] + d[1] + IntToStr(Length(d)));
  r.a := 1; r.b := 'q'; with r do begin a := a + 1; b := b + 'w'; end; ShowMessage(IntToStr(r.a) + r.b);
  v := Null; if VarIsNull(v) then ShowMessage('null');
  v := 5; v := v + 1; ShowMessage(VarToStr(v));
  if c in ['a'..'z'] then ShowMessage('lower');
  case sum of 1..2: ShowMessage('small'); 3: ShowMessage('three'); else ShowMessage('other'); end;
  try
    raise Exception.Create('boom');
  except
    on E: Exception do ShowMessage('caught ' + E.Message);
  end;
  try
    i := 0; i := 10 div i;
  except
    ShowMessage(ExceptionMessage);
  end;
  try ShowMessage('body') finally ShowMessage('fin') end;
  i := 0;
  repeat Inc(i); if i = 2 then continue; if i > 4 then break; until i > 10;
  ShowMessage(IntToStr(i));
  while true do begin Inc(i); if i > 7 then break; end;
  ShowMessage(IntToStr(i));
  f := 10 / 4; ShowMessage(FloatToStr(f));
  ShowMessage(FormatFloat('#,##0.00', 1234567.891));
  ShowMessage(SS);
  ShowMessage(IntToStr(7 mod 3) + IntToStr(7 shl 2) + BoolToStr(true xor false));
  ShowMessage(IIF(i > 3, 'big', 'small'));
end.
