// The formatter offscreen, on sparse card images offered as simulated drives, driven like a
// user would with the dialogs seam answering the questions.
#include "dialogs/formatter/KVFSFormatterDlg.h"
#include "platform/DriveMonitor.h"
#include "ui/shell/QELDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace zk;

namespace {

// The owner: records what the formatter says of being busy.
class Owner : public QWidget {
public:
    // Each busyChanged is stored as 1 or 0, so a whole sequence can be checked with one vector
    // comparison.
    void Watch(CKVFSFormatterDlg& dialog) {
        connect(&dialog, &CKVFSFormatterDlg::busyChanged, this,
                [this](bool on) { busy.push_back(on ? 1 : 0); });
    }
    std::vector<int> busy;
};

// Records the steps a run reports, how it ended, and the progress each step leaves.
class StepRecorder : public QObject {
public:
    explicit StepRecorder(CKVFSFormatterDlg* dialog) {
        connect(dialog, &CKVFSFormatterDlg::stepDone, this,
                [this](FormatStep step) { steps.push_back(step); });
        connect(dialog, &CKVFSFormatterDlg::runEnded, this, [this](FormatFailure failure) {
            ended = true;
            this->failure = failure;
        });
        // The dialog's controls have decimal object names; "1012" is its progress bar. Zero values
        // are dropped, so the vector keeps only what each step leaves, for example 5 after Started
        // and 100 after FatMade.
        connect(dialog->findChild<QProgressBar*>("1012"), &QProgressBar::valueChanged, this,
                [this](int value) {
                    if (value > 0) {
                        progress.push_back(value);
                    }
                });
    }
    std::vector<FormatStep> steps;
    bool ended = false;
    FormatFailure failure = FormatFailure::None;
    std::vector<int> progress;
};

// Resizing a new file gives a sparse image of the asked size, so even 128 GiB costs little disk,
// and its unwritten bytes read as zeros, which later checks use to show nothing was written.
void MakeImage(const QString& path, qint64 bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(f.resize(bytes));
}

// Looks a label up by the object name that is the decimal form of id.
QString Text(CKVFSFormatterDlg& dlg, int id) {
    return dlg.findChild<QLabel*>(QString::number(id))->text();
}

QPushButton* Button(CKVFSFormatterDlg& dlg, int id) {
    return dlg.findChild<QPushButton*>(QString::number(id));
}

}  // namespace

class FormatterDlgTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void thePlanOfACardAndOfNone();
    void formatsCardsOfEverySize();
    void aFailingStepStopsTheRunAndALaterRunReportsItsOwn();
    void keysAndDriveEvents();
    void theOpenCardIsOfferedAndNamedBeforeErasing();

private:
    // ZK_SIMULATED_DRIVES holds a root and an image joined by '|'; several pairs are joined by
    // ';'. It must be set before the dialog lists drives, on show or on Reload.
    void Offer(const QString& image) {
        qputenv("ZK_SIMULATED_DRIVES", (m_dir->path() + '|' + image).toUtf8());
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void FormatterDlgTest::init() {
    // A new folder for each test, so images from one test never show up in another.
    m_dir = std::make_unique<QTemporaryDir>();
    qunsetenv("ZK_SIMULATED_DRIVES");
    // Questions are answered by the dialogs seam instead of waiting for a user, and each shown
    // message is recorded for TakeShown.
    CQELDialogs::SetAnswering(true);
}

void FormatterDlgTest::cleanup() {
    CQELDialogs::SetAnswering(false);
    // Clearing the variable here keeps a leftover drive from the last test out of the next one.
    qunsetenv("ZK_SIMULATED_DRIVES");
}

void FormatterDlgTest::thePlanOfACardAndOfNone() {
    const QString image = m_dir->filePath("card.img");
    // 62333952 sectors of 512 bytes make 31,914,983,424 bytes. Divided by 1,048,576 that is
    // 30436.5, shown as 30436 MB, and divided by 1,073,741,824 it is about 29.72 GB.
    MakeImage(image, 62333952LL * 512);  // a 31,914,983,424-byte card
    Offer(image);
    Owner owner;
    {
        CKVFSFormatterDlg dlg(&owner);
        owner.Watch(dlg);
        dlg.show();
        QTRY_COMPARE(dlg.drives().size(), size_t{1});
        QCOMPARE(Text(dlg, 1024), m_dir->path() + "/ (30436 MB, 29.72 GB) storage selected");
        // The whole line fits its label, in this platform's font, inside the dialog.
        auto* capacity = dlg.findChild<QLabel*>("1024");
        QVERIFY(capacity->wordWrap());
        QVERIFY(capacity->fontMetrics()
                    .boundingRect(QRect(0, 0, capacity->width(), 1000), Qt::TextWordWrap, capacity->text())
                    .height() <= capacity->height());
        QVERIFY(capacity->geometry().right() < dlg.width());
        // The FAT share is 0.66 % of 30436 MB, about 200 MB, which is the size of the region the
        // fsck check below copies out.
        QCOMPARE(Text(dlg, 1008), QStringLiteral("0.66 %"));
        QCOMPARE(Text(dlg, 1009), QStringLiteral("99.34 %"));
        // The two lower rows add up to the first: 6047 + 9070 = 15117 MB, within rounding of
        // 15118, and 302 + 453 = 755 slots.
        QCOMPARE(Text(dlg, 1032), QStringLiteral("15118 MB (755)"));
        QCOMPARE(Text(dlg, 1038), QStringLiteral("6047 MB (302)"));
        QCOMPARE(Text(dlg, 1039), QStringLiteral("9070 MB (453)"));
        QCOMPARE(Text(dlg, 1043), QStringLiteral("OK, You can format this drive."));
        QVERIFY(Button(dlg, 1010)->isEnabled());
        QVERIFY(!dlg.findChild<QWidget*>("1026")->isEnabled());  // the plan is only shown
        QVERIFY(!dlg.findChild<QWidget*>("1029")->isVisible());  // rows 3 to 5 hidden

        // The card goes away; after "Reload" there is nothing to format.
        qunsetenv("ZK_SIMULATED_DRIVES");
        // Button 1001 reloads the list; with the variable cleared, no drive is left.
        QTest::mouseClick(Button(dlg, 1001), Qt::LeftButton);
        QCOMPARE(dlg.drives().size(), size_t{0});
        QCOMPARE(dlg.findChild<QComboBox*>("1000")->currentText(),
                 QStringLiteral("Insert SD-CARD then reload..."));
        QCOMPARE(Text(dlg, 1043), QStringLiteral("Capacity Lacked(0 %),  MUST BE 100% !!"));
        QVERIFY(!Button(dlg, 1010)->isEnabled());
        // Button 1 closes the dialog.
        QTest::mouseClick(Button(dlg, 1), Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.formatSucceeded());
    }
    // The inner block destroys the dialog first, so both busy signals (1 on show, 0 on close) are
    // in before the check.
    QCOMPARE(owner.busy, (std::vector<int>{1, 0}));
}

void FormatterDlgTest::formatsCardsOfEverySize() {
    for (const int gigabytes : {1, 8, 32, 128}) {
        const QString image = m_dir->filePath(QStringLiteral("card%1.img").arg(gigabytes));
        // The sizes are in GiB: 1 << 30 bytes each.
        MakeImage(image, qint64(gigabytes) << 30);
        Offer(image);
        CKVFSFormatterDlg dlg;
        StepRecorder recorder(&dlg);
        dlg.show();
        QTRY_COMPARE(dlg.drives().size(), size_t{1});
        // Discards messages from earlier loop passes, so only this run's question and completion
        // message are counted below.
        CQELDialogs::TakeShown();
        // The seam accepts the erase question, as the completion message recorded below shows.
        QTest::mouseClick(Button(dlg, 1010), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.ended, 20000);
        QCOMPARE(recorder.failure, FormatFailure::None);
        const auto shown = CQELDialogs::TakeShown();
        QCOMPARE(shown.size(), size_t{2});
        QVERIFY(shown[0].text.startsWith(
            QStringLiteral("All data will be erased. Do you want to continue?\n")));
        QCOMPARE(shown[1].text, QStringLiteral("Format Completed."));
        const std::vector<FormatStep> steps{
            FormatStep::Started,         FormatStep::PartitionsDeleted,
            FormatStep::FatPartitionCreated, FormatStep::PrivatePartitionCreated,
            FormatStep::PrivateFormatted,    FormatStep::FatMade};
        QVERIFY(recorder.steps == steps);
        // Six steps, each adding 20 after a start at 5.
        QCOMPARE(recorder.progress, (std::vector<int>{5, 25, 45, 65, 85, 100}));
        QCOMPARE(Text(dlg, 1044), QStringLiteral("Format Completed. Please reload drive list."));
        QVERIFY(dlg.formatSucceeded());
        QVERIFY(!Button(dlg, 1010)->isEnabled());
        QVERIFY(Button(dlg, 1001)->isEnabled() && Button(dlg, 1)->isEnabled());

        // The FAT partition on its own passes fsck.fat; the private one has the plan's folders.
        QFile card(image);
        QVERIFY(card.open(QIODevice::ReadOnly));
        // The FAT partition starts 1 MiB into the card; 200 MiB of it is copied to its own file
        // for fsck.fat, whose -n option checks without changing anything.
        card.seek(1 << 20);
        const QString fat = m_dir->filePath("fat.img");
        QFile out(fat);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(card.read(200 << 20));
        out.close();
        QProcess fsck;
        fsck.start(QStringLiteral("/usr/sbin/fsck.fat"), {QStringLiteral("-n"), fat});
        QVERIFY(fsck.waitForFinished(30000));
        QCOMPARE(fsck.exitCode(), 0);
        QFile::remove(fat);
        QProcess info;
        // The kvfs tool lists the private partition; the first three plan rows must appear as
        // folders with their percent and no slots used.
        info.start(QStringLiteral(ZK_BIN_DIR "/kvfs"), {QStringLiteral("info"), image});
        QVERIFY(info.waitForFinished(30000));
        const QString listing = QString::fromUtf8(info.readAllStandardOutput());
        for (int row = 0; row < 3; ++row) {
            const DirectoryQuota& quota = dlg.plan().rows[static_cast<size_t>(row)];
            QVERIFY2(listing.contains(QStringLiteral("folder %1: %2 %, 0 of %3 slots")
                                          .arg(QString::fromStdString(quota.name))
                                          .arg(quota.percent)
                                          .arg(quota.fileCount)),
                     qPrintable(listing));
        }
        QTest::mouseClick(Button(dlg, 1), Qt::LeftButton);
        // Removing each image before the next pass keeps only one card on disk at a time.
        QFile::remove(image);
    }
}

void FormatterDlgTest::aFailingStepStopsTheRunAndALaterRunReportsItsOwn() {
    const QString image = m_dir->filePath("card.img");
    MakeImage(image, qint64(2) << 30);
    Offer(image);
    CKVFSFormatterDlg dlg;
    StepRecorder recorder(&dlg);
    dlg.show();
    QTRY_COMPARE(dlg.drives().size(), size_t{1});

    // Another disk now stands where the listed one was: nothing may be written to it.
    const QString other = m_dir->filePath("other.img");
    MakeImage(other, qint64(2) << 30);
    // After listing, a different file replaces the image under the same path. The dialog must
    // notice the change before writing and fail at FindingDisk.
    QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(image).constData()), 0);
    QTest::mouseClick(Button(dlg, 1010), Qt::LeftButton);
    QTRY_VERIFY(recorder.ended);
    QCOMPARE(recorder.failure, FormatFailure::FindingDisk);
    QVERIFY(recorder.steps.empty());
    QCOMPARE(Text(dlg, 1044), QStringLiteral("[ERROR] Format canceled while finding disk information."));
    QVERIFY(Button(dlg, 1)->isEnabled());
    // After a failed run only the close button stays usable; the selection and Reload are locked.
    QVERIFY(!Button(dlg, 1010)->isEnabled() && !Button(dlg, 1001)->isEnabled() &&
            !dlg.findChild<QComboBox*>("1000")->isEnabled());
    QFile untouched(image);
    QVERIFY(untouched.open(QIODevice::ReadOnly));
    // The first sector is still all zeros.
    QCOMPARE(untouched.read(512), QByteArray(512, '\0'));  // no partition table was written
    untouched.close();

    // A card too small for the plan's FAT partition cannot be formatted: the rule says so and
    // FORMAT stays off, so nothing on it is erased.
    const QString small = m_dir->filePath("small.img");
    // At 150 MiB the FAT partition would take the whole card (100.00 %), leaving nothing for the
    // private one.
    MakeImage(small, 150 << 20);
    Offer(small);
    CKVFSFormatterDlg tooSmall;
    StepRecorder smallSteps(&tooSmall);
    tooSmall.show();
    QTRY_COMPARE(tooSmall.drives().size(), size_t{1});
    QCOMPARE(Text(tooSmall, 1043), QStringLiteral("Capacity Lacked(0 %),  MUST BE 100% !!"));
    QCOMPARE(Text(tooSmall, 1008), QStringLiteral("100.00 %"));
    QCOMPARE(Text(tooSmall, 1009), QStringLiteral("0.00 %"));
    QVERIFY(!Button(tooSmall, 1010)->isEnabled());
    // Clicking the disabled button must start nothing.
    QTest::mouseClick(Button(tooSmall, 1010), Qt::LeftButton);
    QVERIFY(smallSteps.steps.empty());
    QVERIFY(!tooSmall.formatSucceeded());

    // The user closes, puts a good card in, and the next run reports its own success.
    Offer(image);
    CKVFSFormatterDlg later;
    StepRecorder laterSteps(&later);
    later.show();
    QTRY_COMPARE(later.drives().size(), size_t{1});
    QTest::mouseClick(Button(later, 1010), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(laterSteps.ended, 20000);
    QCOMPARE(laterSteps.steps.size(), size_t{6});
    QVERIFY(later.formatSucceeded());
}

void FormatterDlgTest::keysAndDriveEvents() {
    Owner owner;
    CKVFSFormatterDlg dlg(&owner);
    owner.Watch(dlg);
    dlg.show();
    // With no simulated drive, the combo box shows its placeholder.
    QTRY_COMPARE(dlg.findChild<QComboBox*>("1000")->currentText(),
                 QStringLiteral("Insert SD-CARD then reload..."));
    // Keys never close it nor press a button.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_F4, Qt::AltModifier);
    QTest::keyClick(Button(dlg, 1), Qt::Key_Space);
    QTest::keyClick(Button(dlg, 1), Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    // Only the show has been reported, because none of the keys closed the dialog.
    QCOMPARE(owner.busy, std::vector<int>{1});

    // A card arrives while the list is empty: listed without a question.
    const QString image = m_dir->filePath("card.img");
    MakeImage(image, qint64(1) << 30);
    Offer(image);
    CQELDialogs::TakeShown();
    // Drive events are delivered by calling OnDriveNotify directly.
    dlg.OnDriveNotify(kDriveEventMediaInserted, m_dir->path());
    QTRY_COMPARE(dlg.drives().size(), size_t{1});
    QCOMPARE(CQELDialogs::TakeShown().size(), size_t{0});
    // Another one now asks first; "No" keeps the list.
    CQELDialogs::QueueAnswer({QMessageBox::No, std::nullopt, {}});
    // With the variable cleared, a reload would empty the list, so a count still at 1 proves none
    // happened.
    qunsetenv("ZK_SIMULATED_DRIVES");
    dlg.OnDriveNotify(kDriveEventDriveAdded, QStringLiteral("/media/other"));
    QTRY_COMPARE(CQELDialogs::ShownCount(), size_t{1});
    QCOMPARE(CQELDialogs::TakeShown()[0].text, QStringLiteral("NEW MEDIA or DRIVE detected.\nReload ?"));
    QCOMPARE(dlg.drives().size(), size_t{1});
    // A drive that is not the selected one goes away: nothing happens.
    dlg.OnDriveNotify(kDriveEventMediaRemoved, QStringLiteral("/media/other"));
    // Gives any queued handling time to run before checking that nothing changed.
    QTest::qWait(50);
    QCOMPARE(dlg.drives().size(), size_t{1});

    // After a run, drive events are ignored until "Reload".
    Offer(image);
    QTest::mouseClick(Button(dlg, 1010), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dlg.formatSucceeded(), 20000);
    CQELDialogs::TakeShown();
    dlg.OnDriveNotify(kDriveEventMediaRemoved, m_dir->path());
    QTest::qWait(50);
    QCOMPARE(CQELDialogs::TakeShown().size(), size_t{0});
    QTest::mouseClick(Button(dlg, 1001), Qt::LeftButton);
    QCOMPARE(dlg.drives().size(), size_t{1});
    // After formatting, the card is listed with the " (KVFS)" suffix.
    QVERIFY(dlg.drives()[0].displayText.endsWith(" (KVFS)"));
    dlg.OnDriveNotify(kDriveEventMediaRemoved, m_dir->path());
    // Removing the selected drive now brings a warning rather than being ignored.
    QTRY_COMPARE(CQELDialogs::ShownCount(), size_t{1});
    QCOMPARE(CQELDialogs::TakeShown()[0].text,
             QStringLiteral("Selected drive has been removed. Reload drive list in Format window."));
}

QTEST_MAIN(FormatterDlgTest)
// With two cards in, the formatter offers the one the viewer has open, and the question names
// the card that is about to be erased; cancelling it writes nothing.
void FormatterDlgTest::theOpenCardIsOfferedAndNamedBeforeErasing() {
    const QString first = m_dir->filePath("first.img");
    const QString second = m_dir->filePath("second.img");
    MakeImage(first, qint64(1) << 30);
    MakeImage(second, qint64(2) << 30);
    QDir().mkpath(m_dir->filePath("a"));
    QDir().mkpath(m_dir->filePath("b"));
    qputenv("ZK_SIMULATED_DRIVES",
            (m_dir->filePath("a") + '|' + first + ';' + m_dir->filePath("b") + '|' + second).toUtf8());
    // The viewer's open disk picks the preselected entry: second.img selects index 1, first.img
    // selects 0, and a path that is not listed falls back to 0.
    for (const auto& [open, expected] : {std::pair{second, 1}, std::pair{first, 0},
                                         std::pair{m_dir->filePath("gone.img"), 0}}) {
        CKVFSFormatterDlg dlg;
        dlg.SetOpenDisk(open);
        dlg.show();
        QTRY_COMPARE(dlg.drives().size(), size_t{2});
        QCOMPARE(dlg.findChild<QComboBox*>("1000")->currentIndex(), expected);
        QVERIFY(Text(dlg, 1024).startsWith(dlg.drives()[static_cast<size_t>(expected)].root));
        CQELDialogs::TakeShown();
        // "Cancel" refuses the erase question, so the dialog must stay open and write nothing.
        CQELDialogs::QueueAnswer({QMessageBox::Cancel, {}, {}});
        QTest::mouseClick(Button(dlg, 1010), Qt::LeftButton);
        const auto shown = CQELDialogs::TakeShown();
        QCOMPARE(shown.size(), size_t{1});
        const QString chosen = expected == 1 ? second : first;
        // For the second card the question ends with its display text, then "  2.00 GB  (", the
        // image path, and ")".
        QCOMPARE(shown[0].text, QStringLiteral("All data will be erased. Do you want to continue?\n") +
                                    dlg.drives()[static_cast<size_t>(expected)].displayText +
                                    (expected == 1 ? "  2.00 GB  (" : "  1.00 GB  (") + chosen + ")");
        QVERIFY(dlg.isVisible());
        QTest::mouseClick(Button(dlg, 1), Qt::LeftButton);
    }
    for (const QString& image : {first, second}) {
        QFile card(image);
        QVERIFY(card.open(QIODevice::ReadOnly));
        // Neither card's first sector was changed by any of the three cancelled runs.
        QCOMPARE(card.read(512), QByteArray(512, '\0'));  // nothing written after "Cancel"
    }
}

#include "FormatterDlgTest.moc"
