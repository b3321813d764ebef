/*
 * Flattens every field a renderer paints from into one byte string and compares it with the string
 * kept from the last presented frame. Each call writes into next_, and only a differing frame is
 * swapped into last_. The two vectors trade places without freeing storage, so both keep their
 * capacity from frame to frame.
 */
#include "framework/gui/presented_frame.h"

#include <imgui.h>

#include <cstring>

namespace fw::gui {

namespace {

template <class T>
void put(std::vector<unsigned char>& out, const T& value) {
    // Copies the value's object bytes as they lie in memory.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void put_bytes(std::vector<unsigned char>& out, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// Everything a renderer paints from, in one byte string.
void flatten(const ImDrawData& d, std::vector<unsigned char>& out) {
    out.clear();
    put(out, d.DisplayPos);
    put(out, d.DisplaySize);
    put(out, d.FramebufferScale);
    // Each list count and buffer size is written ahead of its data, so the same bytes split
    // differently across lists still compare different.
    put(out, d.CmdListsCount);
    for (int l = 0; l < d.CmdListsCount; ++l) {
        const ImDrawList& list = *d.CmdLists[l];
        put(out, list.VtxBuffer.Size);
        put_bytes(out, list.VtxBuffer.Data, sizeof(ImDrawVert) * std::size_t(list.VtxBuffer.Size));
        put(out, list.IdxBuffer.Size);
        put_bytes(out, list.IdxBuffer.Data, sizeof(ImDrawIdx) * std::size_t(list.IdxBuffer.Size));
        put(out, list.CmdBuffer.Size);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            put(out, cmd.ClipRect);
            put(out, cmd.TextureId);
            put(out, cmd.VtxOffset);
            put(out, cmd.IdxOffset);
            put(out, cmd.ElemCount);
            // Records only whether a callback is set, not which one.
            put(out, cmd.UserCallback != nullptr);
        }
    }
}

} // namespace

bool PresentedFrame::changed(const ImDrawData& draw_data) {
    flatten(draw_data, next_);
    // valid_ false skips the comparison and forces a change; sizes are compared first so memcmp
    // never reads past the shorter buffer.
    if (valid_ && next_.size() == last_.size() &&
        std::memcmp(next_.data(), last_.data(), next_.size()) == 0)
        return false;
    // After the swap, next_ holds the older frame; the next flatten clears it but keeps its
    // storage.
    last_.swap(next_);
    valid_ = true;
    return true;
}

} // namespace fw::gui
