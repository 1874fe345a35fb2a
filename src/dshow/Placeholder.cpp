// The kit is Windows-only; this keeps the native library non-empty.
namespace dshow_native {
int Placeholder() { return 0; }
}  // namespace dshow_native
