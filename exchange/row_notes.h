// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/traffic_direction.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// Notes on rows of the traffic log, by direction and number (received blocks and sends count
// apart): what answered a block, which rule's answer a send was. Notes come in the order of the
// rows they belong to; the newest MaxNotes of each direction are kept. Main thread; plain C++.
class RowNotes {
public:
    static constexpr std::size_t MaxNotes = 65536;

    // A note on a row; a second note on the same row joins the first.
    void Add(TrafficDirection direction, std::uint64_t number, const std::string& note);
    // The note on a row; empty when there is none.
    std::string Find(TrafficDirection direction, std::uint64_t number) const;
    bool Empty() const { return m_notes[0].empty() && m_notes[1].empty(); }
    void Clear();

private:
    struct Note {
        std::uint64_t number;
        std::string text;
    };
    static std::size_t Side(TrafficDirection direction) {
        return direction == TrafficDirection::Received ? 0 : 1;
    }
    std::deque<Note> m_notes[2]; // by number, oldest first
};
