#ifndef CORVALANE_WORKLOAD_CONVOLUTION_H_
#define CORVALANE_WORKLOAD_CONVOLUTION_H_

class Image;

// Fixed-kernel filters of an RGB image. The kernel is applied as stored (not
// flipped), channel by channel, accumulating in single precision with fused
// multiply-adds; each sum is divided by the kernel's divisor, clamped to
// 0..255 and truncated. The output drops a border of half the kernel size on
// every side (never padded): output (x, y) is source (x + half, y + half).
// `dst` is reset, so its previous pixels are freed and new ones allocated.
//
// Since kernels and pixels are small integers every sum is exact, so the
// result equals integer arithmetic: blur = sum / 256 (truncating), sharpen =
// the sum clamped.
//
// REQUIRES: src has 3 channels (the program stops otherwise). A source
// narrower or lower than the kernel gives an empty image.

// 5x5 binomial blur (1 4 6 4 1 outer product, divisor 256).
void blur_image(const Image* src, Image* dst);
// 3x3 sharpen (5 in the centre, -1 at the four edge neighbours).
void sharpen_image(const Image* src, Image* dst);

namespace workload_internal {
// The same filters through the copy compiled for the baseline instruction
// set, whichever copy the processor would get; for tests that compare the two.
void blur_image_baseline(const Image* src, Image* dst);
void sharpen_image_baseline(const Image* src, Image* dst);
}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_CONVOLUTION_H_
