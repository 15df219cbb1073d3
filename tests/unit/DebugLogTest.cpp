/*
 * Each test opens the debug log in its own temporary folder. It writes through the global message
 * zk::g_logMessage and compares the whole file, byte for byte, with UTF-16LE text. A test that
 * needs fixed stamps installs its own clock, and TearDown drops that clock afterwards.
 */
#include "core/log/DebugLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Appends each UTF-16 code unit low byte first, matching the FF FE mark, so "AB" becomes 41 00 42
// 00.
QByteArray Utf16Le(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// The exact bytes of a just-opened log: the byte order mark, then the start banner framed by CRLF
// pairs.
const QByteArray kFreshLog =
    QByteArray("\xFF\xFE") +
    Utf16Le(QStringLiteral(
        "\r\n\r\n------------------------------ Log File Start------------------------------\r\n"));

class DebugLog : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.path() + QStringLiteral("/DebugMsg.log");
    }
    // Passes an empty clock so a fixed time set by one test does not carry into the next.
    void TearDown() override { zk::SetDebugLogClock({}); }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(DebugLog, FreshStartIsMarkAndBannerOnly) {
    ASSERT_EQ(zk::OpenDebugLogAt(m_path), 0);
    EXPECT_EQ(zktest::ReadFile(m_path), kFreshLog);
}

TEST_F(DebugLog, EntriesAreStampedDayFirstWithMilliseconds) {
    // The fixed time shows the stamp's layout: day.month.year, and milliseconds padded to three
    // digits, 7 as 007.
    zk::SetDebugLogClock(
        [] { return QDateTime(QDate(2012, 3, 4), QTime(9, 5, 3, 7)); });
    ASSERT_EQ(zk::OpenDebugLogAt(m_path), 0);
    zk::g_logMessage = QStringLiteral("[CZkViewerDlg::OnInitDialog, 42] [ZKViewer Started...]");
    ASSERT_EQ(zk::WriteDebugLog(), 0);
    zk::g_logMessage.clear();
    // An empty message still writes a line that holds only the stamp and CRLF.
    ASSERT_EQ(zk::WriteDebugLog(), 0);
    zk::g_logMessage = QStringLiteral("녹화 경로");
    ASSERT_EQ(zk::WriteDebugLog(), 0);
    // Writing leaves the global message as it was.
    EXPECT_EQ(zk::g_logMessage, QStringLiteral("녹화 경로"));

    const QString stamp = QStringLiteral("[04.03.2012 09:05:03:007] ");
    EXPECT_EQ(zktest::ReadFile(m_path),
              kFreshLog +
                  Utf16Le(stamp + "[CZkViewerDlg::OnInitDialog, 42] [ZKViewer Started...]\r\n") +
                  Utf16Le(stamp + "\r\n") + Utf16Le(stamp + QStringLiteral("녹화 경로\r\n")));
}

TEST_F(DebugLog, SecondStartReplacesTheFile) {
    ASSERT_EQ(zk::OpenDebugLogAt(m_path), 0);
    zk::g_logMessage = QStringLiteral("first run");
    zk::WriteDebugLog();
    // Opening again truncates, so the first run's line is gone and only the mark and banner
    // remain.
    ASSERT_EQ(zk::OpenDebugLogAt(m_path), 0);
    EXPECT_EQ(zktest::ReadFile(m_path), kFreshLog);
}

TEST_F(DebugLog, LogEventFormatsOperationAndLine) {
    zk::SetDebugLogClock([] { return QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)); });
    ASSERT_EQ(zk::OpenDebugLogAt(m_path), 0);
    // LogEvent builds "[operation, line] text" into the global message and then writes it like
    // WriteDebugLog.
    ASSERT_EQ(zk::LogEvent("CZkViewerDlg::OnClickOpen", 120, QStringLiteral("[1]")), 0);
    EXPECT_EQ(zk::g_logMessage, QStringLiteral("[CZkViewerDlg::OnClickOpen, 120] [1]"));
    EXPECT_TRUE(zktest::ReadFile(m_path).endsWith(
        Utf16Le(QStringLiteral("[31.12.2026 23:59:59:999] [CZkViewerDlg::OnClickOpen, 120] [1]\r\n"))));
}

TEST_F(DebugLog, UnwritableFolderReportsOneAndKeepsTrying) {
    if (geteuid() == 0) {
        // Root writes through permissions; a path below a regular file fails for everyone.
        const QString blocker = m_dir.path() + QStringLiteral("/file");
        zktest::WriteFile(blocker, "x");
        m_path = blocker + QStringLiteral("/DebugMsg.log");
    } else {
        const QString locked = m_dir.path() + QStringLiteral("/locked");
        QDir().mkpath(locked);
        // Read and execute only, so an ordinary user can list the folder but not create the log in
        // it.
        chmod(QFile::encodeName(locked).constData(), 0500);
        m_path = locked + QStringLiteral("/DebugMsg.log");
    }
    // Failure is the value 1, both on opening and on each later write, while the chosen path is
    // kept.
    EXPECT_EQ(zk::OpenDebugLogAt(m_path), 1);
    zk::g_logMessage = QStringLiteral("lost");
    EXPECT_EQ(zk::WriteDebugLog(), 1);
    EXPECT_EQ(zk::DebugLogPath(), m_path);
}

}  // namespace
