; A data layout LLVM cannot parse.
target datalayout = "e-p:64:64:64-q7"
define void @k() {
  ret void
}
