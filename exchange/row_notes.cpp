// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/row_notes.h"

#include <algorithm>

void RowNotes::Add(TrafficDirection direction, std::uint64_t number, const std::string& note) {
    std::deque<Note>& notes = m_notes[Side(direction)];
    // A number lower than the last is a new count (a new session): the old notes go.
    if (!notes.empty() && number < notes.back().number)
        notes.clear();
    if (!notes.empty() && notes.back().number == number) {
        notes.back().text += "; " + note;
        return;
    }
    notes.push_back({number, note});
    if (notes.size() > MaxNotes)
        notes.pop_front();
}

std::string RowNotes::Find(TrafficDirection direction, std::uint64_t number) const {
    const std::deque<Note>& notes = m_notes[Side(direction)];
    const auto at = std::lower_bound(
        notes.begin(), notes.end(), number,
        [](const Note& note, std::uint64_t wanted) { return note.number < wanted; });
    return at != notes.end() && at->number == number ? at->text : std::string();
}

void RowNotes::Clear() {
    for (std::deque<Note>& notes : m_notes)
        notes.clear();
}
