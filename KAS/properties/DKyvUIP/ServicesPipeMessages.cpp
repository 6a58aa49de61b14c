/*
 * Moves messages as fixed-size frames in turns: after each slice the receiving side sends the
 * frame back before the next one goes out. One frame object serves both directions, so a read
 * overwrites what was written, and anything needed later is taken out beforehand. The flag in the
 * frame carries success or failure.
 */
#include "ServicesPipeMessages.h"

#include "IServicesProviderListener.h"

#include <algorithm>

namespace servicespipe {

namespace {

bool WriteFrame(IServicesProviderListener* listener, ServicesPipeFrame& frame) {
    size_t written = 0;
    return listener->Write(frame.Bytes(), ServicesPipeFrame::kSize, &written) && written == ServicesPipeFrame::kSize;
}

bool ReadFrame(IServicesProviderListener* listener, ServicesPipeFrame& frame) {
    size_t read = 0;
    return listener->Read(frame.Bytes(), ServicesPipeFrame::kSize, &read) && read == ServicesPipeFrame::kSize;
}

// Puts the slice of message at offset into frame, with the message's count and total.
void FillFrame(ServicesPipeFrame& frame, const QByteArray& message, size_t offset) {
    const size_t total = static_cast<size_t>(message.size());
    // offset must not exceed total, or the unsigned difference wraps; the loops below keep to
    // that. With a capacity of 2048, a message of 5000 bytes goes as 2048, 2048 and 904.
    const size_t length = std::min<size_t>(ServicesPipeFrame::kDataCapacity, total - offset);
    frame.SetFrameCount(ServicesPipeFrame::FrameCountFor(static_cast<uint32_t>(total)));
    frame.SetTotalLength(static_cast<uint32_t>(total));
    frame.SetSlice(reinterpret_cast<const uint8_t*>(message.constData()) + offset, static_cast<uint32_t>(length));
}

} // namespace

bool ReceiveMessage(IServicesProviderListener* listener, ServicesPipeFrame& last, bool& received, QByteArray& message) {
    received = false;
    message.clear();
    if (!ReadFrame(listener, last)) {
        return false;
    }
    received = true;
    if (!last.AnnouncesValidMessage()) {
        return false;
    }
    // Kept from the first frame, because each later read overwrites last and those frames are
    // checked against these two values.
    const uint32_t frameCount = last.FrameCount();
    const size_t total = last.TotalLength();
    // A later failure leaves the buffer at this size with only some slices copied, so its content
    // counts only when the result is true.
    message = QByteArray(static_cast<int>(total), '\0');
    size_t position = 0;
    for (uint32_t index = 1; index <= frameCount; ++index) {
        if (!last.FitsMessage(index, frameCount, static_cast<uint32_t>(total))) {
            return false;
        }
        const size_t length = last.DataLength();
        std::copy(last.Data(), last.Data() + length, message.data() + position);
        position += length;
        if (index == frameCount) {
            break;
        }
        last.SetFlag(1);
        if (!WriteFrame(listener, last) || !ReadFrame(listener, last)) {
            return false;
        }
    }
    return true;
}

bool SendAnswer(IServicesProviderListener* listener, const QByteArray& message) {
    ServicesPipeFrame frame;
    // Set ahead of the loop for an empty message, which skips the loop and sends the final frame
    // alone.
    frame.SetFrameCount(ServicesPipeFrame::FrameCountFor(static_cast<uint32_t>(message.size())));
    frame.SetTotalLength(static_cast<uint32_t>(message.size()));
    frame.SetFlag(1);
    bool sent = true;
    for (size_t offset = 0; offset < static_cast<size_t>(message.size());) {
        FillFrame(frame, message, offset);
        // Advanced before the exchange, since the echo overwrites the frame and its data length.
        offset += frame.DataLength();
        if (!WriteFrame(listener, frame) || !ReadFrame(listener, frame)) {
            sent = false;
            break;
        }
    }
    if (!sent) {
        frame.SetFlag(0);
    }
    // The final frame is tried even after a failed transfer. Otherwise it is the last echo with
    // its flag, so a client that answered 0 makes the result false although the transfers worked.
    return WriteFrame(listener, frame) && sent && frame.Flag() == 1;
}

bool Push(IServicesProviderListener* listener, const QByteArray& message) {
    ServicesPipeFrame frame;
    frame.SetFlag(0);
    // Each later slice goes into the acknowledged frame, as the client echoed it.
    for (size_t offset = 0; offset < static_cast<size_t>(message.size());) {
        FillFrame(frame, message, offset);
        offset += frame.DataLength();
        if (!WriteFrame(listener, frame) || !ReadFrame(listener, frame) || frame.Flag() == 0) {
            return false;
        }
    }
    return true;
}

} // namespace servicespipe
