// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file whose raw bytes are sent, read a piece at a time as the line takes them. It is opened
// without waiting (a FIFO or a device is refused, never read) and without following a last link
// into a device; its size is taken at the start, and a file that shrinks meanwhile ends early.
class FileSource {
public:
    FileSource() = default;
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Opens a regular file; false with the system's reason otherwise.
    bool Open(const std::string& path, std::string& problem);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The next piece of at most maxBytes; empty at the end. False, with the reason, when the
    // file cannot be read.
    bool Read(std::size_t maxBytes, std::vector<std::uint8_t>& piece, std::string& problem);

    std::uint64_t Size() const { return m_size; }
    std::uint64_t Done() const { return m_done; }

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_done = 0;
};
