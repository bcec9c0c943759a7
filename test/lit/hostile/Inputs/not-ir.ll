define void @k( {
  ret
