// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/write_queue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace serial_detail {

bool WriteQueue::Push(const uint8_t* bytes, uint16_t length) {
    try {
        const bool newRun =
            m_runs.empty() || m_runs.back().length != length || m_runs.back().count == UINT16_MAX;
        if (newRun)
            m_runs.push_back({length, 0});
        // Room for the whole request first, so that a failure leaves the queue as it was (a
        // block taken meanwhile stays as spare room).
        size_t room = 0;
        for (size_t block = m_writeBlock; block < m_blocks.size(); ++block)
            room += BlockBytes - (block == m_writeBlock ? m_writeOffset : 0);
        while (room < length) {
            std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[BlockBytes]);
            if (!block) {
                if (newRun)
                    m_runs.pop_back();
                return false;
            }
            m_blocks.push_back(std::move(block));
            room += BlockBytes;
        }
        size_t done = 0;
        while (done < length) {
            if (m_writeOffset == BlockBytes) {
                ++m_writeBlock;
                m_writeOffset = 0;
            }
            const size_t part = std::min<size_t>(length - done, BlockBytes - m_writeOffset);
            std::memcpy(m_blocks[m_writeBlock].get() + m_writeOffset, bytes + done, part);
            m_writeOffset += part;
            done += part;
        }
        ++m_runs.back().count;
        m_bytes += length;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void WriteQueue::Swap(WriteQueue& other) noexcept {
    std::swap(m_blocks, other.m_blocks);
    std::swap(m_readOffset, other.m_readOffset);
    std::swap(m_writeBlock, other.m_writeBlock);
    std::swap(m_writeOffset, other.m_writeOffset);
    std::swap(m_runs, other.m_runs);
    std::swap(m_frontDone, other.m_frontDone);
    std::swap(m_bytes, other.m_bytes);
}

void WriteQueue::Clear() {
    WriteQueue().Swap(*this);
}

size_t WriteQueue::FrontRemaining() const {
    return m_runs.empty() ? 0 : m_runs.front().length - m_frontDone;
}

int WriteQueue::Gather(iovec* iov, size_t max) const {
    size_t count = 0;
    for (size_t block = 0; block <= m_writeBlock && block < m_blocks.size() && count < max;
         ++block) {
        const size_t from = block == 0 ? m_readOffset : 0;
        const size_t to = BlockEnd(block);
        if (to > from)
            iov[count++] = {m_blocks[block].get() + from, to - from};
    }
    return static_cast<int>(count);
}

bool WriteQueue::Consume(size_t written) {
    DropBytes(written);
    bool completed = false;
    while (written > 0) {
        const size_t rest = FrontRemaining();
        if (written < rest) {
            m_frontDone += written;
            break;
        }
        written -= rest;
        PopFrontRequest();
        completed = true;
    }
    return completed;
}

void WriteQueue::SkipFront() {
    DropBytes(FrontRemaining());
    PopFrontRequest();
}

// Takes bytes off the front of the blocks, releasing each block once it is used up.
void WriteQueue::DropBytes(size_t count) {
    m_bytes -= count;
    while (count > 0) {
        const size_t part = std::min(count, BlockEnd(0) - m_readOffset);
        m_readOffset += part;
        count -= part;
        if (m_readOffset == BlockBytes) {
            m_blocks.pop_front();
            m_readOffset = 0;
            // A block read to its end was the one written to only when it was full.
            if (m_writeBlock == 0)
                m_writeOffset = 0;
            else
                --m_writeBlock;
        }
    }
    // Everything went: the next request starts at the first block again.
    if (m_bytes == 0 && m_writeBlock == 0)
        m_readOffset = m_writeOffset = 0;
}

void WriteQueue::PopFrontRequest() {
    m_frontDone = 0;
    if (--m_runs.front().count == 0)
        m_runs.pop_front();
}

} // namespace serial_detail
