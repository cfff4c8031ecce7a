// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <iterator>

// A selector's list as one table: each entry an aggregate whose first member, `caption`, is the
// text listed (UTF-8) and whose other members say what choosing it means. The selector is filled
// from the table and an index maps back through the same table, so captions and meanings cannot
// drift apart. An index is the 0-based position of the chosen entry; -1 (a typed text) and any
// index outside the table choose nothing.

// The entry at index, or null.
template <typename Table> constexpr const auto* ChoiceAt(const Table& table, int index) {
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < std::size(table);
    return inside ? &table[static_cast<std::size_t>(index)] : nullptr;
}

// The index of the first entry for which matches(entry) holds, -1 when none does.
template <typename Table, typename Predicate>
constexpr int IndexWhere(const Table& table, Predicate matches) {
    for (std::size_t i = 0; i < std::size(table); ++i) {
        if (matches(table[i]))
            return static_cast<int>(i);
    }
    return -1;
}

// The captions in table order.
template <typename Table> QStringList Captions(const Table& table) {
    QStringList captions;
    for (const auto& entry : table)
        captions.append(QString::fromUtf8(entry.caption));
    return captions;
}
