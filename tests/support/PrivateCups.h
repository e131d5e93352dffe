#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <cups/cups.h>
#include <sys/stat.h>

// A CUPS scheduler of the test's own: its own configuration folder and
// socket, optionally with a cups-pdf queue as its default printer. Printing
// reaches it through CUPS_SERVER; the machine's own scheduler and queues are
// never used. The scheduler stops when the object goes, whatever the outcome.
class PrivateCups {
public:
    explicit PrivateCups(bool withPdfQueue) {
        const QString root = dir_.path();
        for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // Filters run as the unprivileged print user: they need to reach the
        // folder and write their temporary files.
        const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                         QFileDevice::ExeOther;
        QFile::setPermissions(root, all);
        for (const char* open : {"/tmp", "/out"})
            QFile::setPermissions(root + open,
                                  all | QFileDevice::WriteGroup | QFileDevice::WriteOther);
        ::chmod(QFile::encodeName(root + "/tmp").constData(), 01777);
        socket_ = root + "/cups.sock";
        write(root + "/cupsd.conf",
              QStringLiteral(
                  "Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                  "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                  "<Location /admin>\n Order allow,deny\n Allow all\n</Location>\n"
                  "<Policy default>\n <Limit All>\n  Order allow,deny\n  Allow all\n "
                  "</Limit>\n</Policy>\n")
                  .arg(socket_));
        write(
            root + "/cups-files.conf",
            QStringLiteral(
                "ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\nStateDir "
                "%1/state\n"
                "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n")
                .arg(root));
        scheduler_.setProgram(QStringLiteral("/usr/sbin/cupsd"));
        scheduler_.setArguments(
            {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
        scheduler_.start();
        if (!scheduler_.waitForStarted(5000)) {
            error_ = QStringLiteral("cupsd did not start");
            return;
        }
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(socket_) && waited.elapsed() < 10000 &&
               scheduler_.state() == QProcess::Running)
            QTest::qWait(20);
        if (!QFileInfo::exists(socket_)) {
            error_ = QStringLiteral("cupsd made no socket");
            return;
        }
        previousServer_ = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", socket_.toLocal8Bit());
        cupsSetServer(nullptr); // libcups reads CUPS_SERVER afresh

        if (withPdfQueue) {
            // cups-pdf reads a per-queue configuration beside its main one; ours
            // sends the PDF files to this fixture's own folder.
            queueId_ = QStringLiteral("ulmarotest%1")
                           .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
            pdfConfig_ = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(queueId_);
            if (!write(pdfConfig_, QStringLiteral("Out %1/out\nAnonDirName %1/out\nLabel "
                                                  "0\nUserUMask 0000\nGrp root\nLog %1/log\n")
                                       .arg(root))) {
                error_ = QStringLiteral("cannot write %1").arg(pdfConfig_);
                return;
            }
            if (!run({"-p", "PDF", "-v", "cups-pdf:/" + queueId_, "-P",
                      "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "-E"}) ||
                !run({"-d", "PDF"})) {
                error_ = QStringLiteral("lpadmin failed");
                return;
            }
        }
        started_ = true;
    }

    ~PrivateCups() {
        if (scheduler_.state() != QProcess::NotRunning) {
            scheduler_.terminate();
            if (!scheduler_.waitForFinished(5000))
                scheduler_.kill();
            scheduler_.waitForFinished(2000);
        }
        if (!pdfConfig_.isEmpty())
            QFile::remove(pdfConfig_);
        if (previousServer_.isEmpty())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", previousServer_);
        cupsSetServer(nullptr);
    }

    bool Started() const { return started_; }
    QString Error() const { return error_; }
    QString OutputDir() const { return dir_.filePath(QStringLiteral("out")); }

    // The PDF files the queue has written, once there are `count` of them and
    // no job is still being processed (or what there is after `timeoutMs`).
    QStringList WaitForPdfs(int count, int timeoutMs = 60000) const {
        QElapsedTimer waited;
        waited.start();
        QStringList files;
        do {
            files = QDir(OutputDir()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
            if (files.size() >= count && ActiveJobs() == 0)
                break;
            QTest::qWait(50);
        } while (waited.elapsed() < timeoutMs);
        for (QString& f : files)
            f = QDir(OutputDir()).filePath(f);
        return files;
    }

    // Jobs queued or printing; a file the queue writes is complete only when none are.
    static int ActiveJobs() {
        cups_job_t* jobs = nullptr;
        int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(n > 0 ? n : 0, jobs);
        return n;
    }

private:
    static bool write(const QString& path, const QString& text) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(text.toUtf8());
        return true;
    }
    bool run(const QStringList& arguments) {
        QProcess admin;
        admin.start(QStringLiteral("/usr/sbin/lpadmin"), arguments);
        return admin.waitForFinished(20000) && admin.exitCode() == 0;
    }

    QTemporaryDir dir_;
    QString socket_;
    QString queueId_;
    QString pdfConfig_;
    QByteArray previousServer_;
    QProcess scheduler_;
    bool started_ = false;
    QString error_;
};
