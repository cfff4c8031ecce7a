// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sets the process's time zone for a scope and puts back what it had on every path, also when a
// check fails on the way. No thread may read local time meanwhile.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class TimeZone {
public:
    explicit TimeZone(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone() {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    bool m_had;
    QByteArray m_before;
};
