; A kernel in the generator's shape that asks for the width of no
; allocation global: an object no pass resolved.
%struct.rs_allocation = type { i32* }

@.output0 = global %struct.rs_allocation zeroinitializer

define void @k(i32* %out) {
  %w = call i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation* null)
  %p = call i8* @_Z22rsGetAllocationBasePtrP0cP0struct.rs_allocation(%struct.rs_allocation* @.output0)
  %q = bitcast i8* %p to i32*
  store i32 %w, i32* %q
  ret void
}

declare i32 @_Z19rsAllocationGetDimX13rs_allocation(%struct.rs_allocation*)
declare i8* @_Z22rsGetAllocationBasePtrP0cP0struct.rs_allocation(%struct.rs_allocation*)

!\23rs_export_foreach_name = !{!0}
!\23rs_export_foreach = !{!1}
!0 = !{!"k"}
!1 = !{!"2"}
