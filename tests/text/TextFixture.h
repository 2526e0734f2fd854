#pragma once
// A fresh volume root per test, and writers for the card's file formats.
#include "text/TextServicesInternal.h"
#include "platform/VolumeRoot.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace texttest {

inline QByteArray utf16(const QString& content, bool bom = true)
{
    QByteArray bytes;
    if (bom)
        bytes.append("\xFF\xFE", 2);
    for (QChar c : content) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Lines joined with CR LF, each line ended (the format's normal case).
inline QString crlfLines(const QStringList& lines)
{
    QString s;
    for (const QString& line : lines)
        s += line + QStringLiteral("\r\n");
    return s;
}

class TextFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setVolumeRoot(dir.path().toStdString());
        text::internal::resetTextServices();
    }
    void TearDown() override { text::internal::resetTextServices(); }

    // Path below the volume root, "/" separated.
    QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }

    void writeBytes(const QString& relative, const QByteArray& bytes)
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray readBytes(const QString& relative) const
    {
        QFile file(path(relative));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return file.readAll();
    }
    void writeLines(const QString& relative, const QStringList& lines)
    {
        writeBytes(relative, utf16(crlfLines(lines)));
    }
    void makeHardDisk() { QDir().mkpath(path(QStringLiteral("Hard Disk"))); }

    QTemporaryDir dir;
};

// "<prefix> 1" ... "<prefix> n": a string file whose every number is recognisable.
inline QStringList numberedLines(const QString& prefix, int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("%1 %2").arg(prefix).arg(i);
    return lines;
}

} // namespace texttest
