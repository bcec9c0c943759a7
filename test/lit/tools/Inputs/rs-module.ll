define void @root(i32* %p) {
  store i32 1, i32* %p
  ret void
}

!\23rs_export_foreach_name = !{!0}
!0 = !{!"root"}
