/*
 * Runs the camera mode description against a driver imitated by a callback. Each call first draws
 * an answer byte, whose lowest bit refuses the request, then the result fields as little-endian
 * words. An exhausted input refuses every further call, which ends an enumeration that goes on
 * until it is refused.
 */
#include "capture/backend/v4l2modes.h"
#include "fuzz/bytereader.h"
#include "fuzz/fuzztargets.h"

#include <linux/videodev2.h>

#include <cerrno>

namespace fuzz {

// Every ioctl takes one byte (odd: the driver refuses, as at the end of a
// list) and then the fields the driver fills in.
int v4l2Modes(const std::uint8_t *data, std::size_t size)
{
    ByteReader input(data, size);
    const V4l2Modes::Ioctl ioctl = [&input](unsigned long request, void *argument) {
        std::uint8_t answer = 0;
        if (!input.byte(&answer) || (answer & 1)) {
            errno = EINVAL;
            return -1;
        }
        bool ok = true;
        switch (request) {
        case VIDIOC_ENUM_FMT: {
            auto *format = static_cast<v4l2_fmtdesc *>(argument);
            ok = input.u32(&format->pixelformat) && input.u32(&format->flags);
            break;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto *frameSize = static_cast<v4l2_frmsizeenum *>(argument);
            // The bits above the lowest pick the type, 0 to 3: an answer of 0x06 gives 3,
            // stepwise, while 0x08 gives 0, which is no V4L2 type. All six fields are filled
            // whatever the type, as the discrete width and height share their memory with the
            // first two.
            frameSize->type = (answer >> 1) % 4;
            ok = input.u32(&frameSize->stepwise.min_width) &&
                 input.u32(&frameSize->stepwise.max_width) &&
                 input.u32(&frameSize->stepwise.step_width) &&
                 input.u32(&frameSize->stepwise.min_height) &&
                 input.u32(&frameSize->stepwise.max_height) &&
                 input.u32(&frameSize->stepwise.step_height);
            break;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto *interval = static_cast<v4l2_frmivalenum *>(argument);
            interval->type = (answer >> 1) % 4;
            ok = input.u32(&interval->stepwise.min.numerator) &&
                 input.u32(&interval->stepwise.min.denominator) &&
                 input.u32(&interval->stepwise.max.numerator) &&
                 input.u32(&interval->stepwise.max.denominator) &&
                 input.u32(&interval->stepwise.step.numerator) &&
                 input.u32(&interval->stepwise.step.denominator);
            break;
        }
        default:
            ok = false;
            break;
        }
        // Input that ends in the middle of the fields fails the call, though the earlier fields
        // are already written.
        if (!ok) {
            errno = EINVAL;
            return -1;
        }
        return 0;
    };
    V4l2Modes::describe(ioctl);
    return 0;
}

} // namespace fuzz
