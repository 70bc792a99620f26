var sl: TStringList; cc: TGConfigurationContainer;
begin sl := TStringList.Create; with sl do Add('a'); if sl is TStrings then (sl as TStrings).Add('b'); sl[0] := sl.Strings[1]; cc := TGConfigurationContainer.Create; cc.setContext('a/b', true); cc.noSuch(1); sl.Free; end.
