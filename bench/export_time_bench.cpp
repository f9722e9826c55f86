// Times the export alone, the file opened once beforehand: for each format, the median over
// several runs of the wall time, of the processor time of the thread that makes the records,
// and of the processor time of the whole process in user and system mode (the writing thread
// and the system's copying included). Processor times change less than wall times on a busy
// machine, which makes them the figures to compare one build with another by.
//
//   corvella-bench-export FILE [--runs N] [--out-dir DIR] [FORMAT...]
//
// FORMAT: iso2709, marcxml, mnemonic or json (all by default). The exports go to DIR (the
// system's temporary folder by default) and are removed after each run.
#include "benchloader.h"
#include "export/recordexport.h"
#include "loading/filetextloader.h"

#include "core/spans.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Corvella;

namespace {

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// User and system seconds of the process so far.
std::pair<double, double> processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QString file;
    QString outDir = QDir::tempPath();
    int runs = 3;
    std::vector<ExportFormat> formats;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == u"--out-dir" && i + 1 < argc) {
            outDir = QString::fromLocal8Bit(argv[++i]);
        } else if (const auto format = ExportFormatNamed(a)) {
            formats.push_back(*format);
        } else if (file.isEmpty()) {
            file = a;
        } else {
            std::fprintf(stderr, "usage: corvella-bench-export FILE [--runs N] [--out-dir DIR] [FORMAT...]\n");
            return 2;
        }
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: corvella-bench-export FILE [--runs N] [--out-dir DIR] [FORMAT...]\n");
        return 2;
    }
    if (formats.empty())
        formats = {ExportFormat::Iso2709Utf8, ExportFormat::MarcXml, ExportFormat::Mnemonic, ExportFormat::MarcJson};

    Bench::QuietLoader load;
    NullProgressSink progress;
    load.loader.LoadFileText(file);
    const FileText text = load.buffer.text();
    std::printf("%s: %lld units, held as %s, %d runs\n", qPrintable(QFileInfo(file).fileName()),
                static_cast<long long>(text.size()), text.heldAsBytes() ? "bytes" : "a string", runs);

    const QString output = QDir(outDir).filePath(QStringLiteral("corvella-bench-export.out"));
    for (const ExportFormat format : formats) {
        std::vector<double> wall, thread, user, system;
        qint64 bytes = 0;
        qsizetype written = 0;
        for (int run = 0; run < runs; ++run) {
            const auto [user0, system0] = processSeconds();
            const double thread0 = threadSeconds();
            QElapsedTimer timer;
            timer.start();
            written = ExportRecords(text, format, output, file, {}, progress, load.stop).written;
            wall.push_back(double(timer.nsecsElapsed()) / 1e9);
            thread.push_back(threadSeconds() - thread0);
            const auto [user1, system1] = processSeconds();
            user.push_back(user1 - user0);
            system.push_back(system1 - system0);
            bytes = QFileInfo(output).size();
            QFile::remove(output);
        }
        std::printf("%-9s wall %6.2f s  making thread %6.2f s  user %6.2f s  sys %6.2f s  %lld records, %lld bytes\n",
                    qPrintable(ExportFormatName(format)), median(wall), median(thread), median(user), median(system),
                    static_cast<long long>(written), static_cast<long long>(bytes));
    }
    return 0;
}
