// SPDX-License-Identifier: GPL-3.0-or-later
// What one plugin file can cost the program at start-up, where it waits for every plugin before its
// window appears: for each shape of file, the time and the peak of heap memory that reading and
// checking it take (loadPluginFile, then validatePluginFile on a file it loaded), beside a plain
// read of the same bytes (the file read and decoded to text, nothing parsed) measured in the same
// run. The shapes are the costliest per byte that we know of, each as large as the size limit
// admits or as the reader's bounds let through.
//
//     bench_pluginreader            every shape, the best of 5 runs each
//     bench_pluginreader --quick    one run each
//     bench_pluginreader --only TEXT    only the shapes whose name holds TEXT
//
// The heap is counted by this program's own malloc, which hands every call on to the C library
// and keeps the bytes in use and their peak; the figure is the peak during a read above what was
// in use before it.

#include "core/plugins/pluginreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <malloc.h>

// ---- Counting the heap -----------------------------------------------------------------------

// A sanitizer brings its own allocator, which this one must not bypass: built with one, the program
// measures times only.
#if defined(__SANITIZE_ADDRESS__)
#define KEYWEAVE_COUNT_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEYWEAVE_COUNT_HEAP 0
#endif
#endif
#ifndef KEYWEAVE_COUNT_HEAP
#define KEYWEAVE_COUNT_HEAP 1
#endif

namespace {

std::atomic<long long> heapInUse{0};
std::atomic<long long> heapPeak{0};

} // namespace

#if KEYWEAVE_COUNT_HEAP
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

void noteHeap(long long change)
{
    const long long now = heapInUse.fetch_add(change, std::memory_order_relaxed) + change;
    long long peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

long long sizeOf(void* pointer)
{
    return pointer != nullptr ? static_cast<long long>(malloc_usable_size(pointer)) : 0;
}

} // namespace

extern "C" {

void* malloc(size_t size)
{
    void* pointer = __libc_malloc(size);
    noteHeap(sizeOf(pointer));
    return pointer;
}

void* calloc(size_t count, size_t size)
{
    void* pointer = __libc_calloc(count, size);
    noteHeap(sizeOf(pointer));
    return pointer;
}

void* realloc(void* pointer, size_t size)
{
    const long long before = sizeOf(pointer);
    void* moved = __libc_realloc(pointer, size);
    if (moved != nullptr)
        noteHeap(sizeOf(moved) - before);
    else if (size == 0)
        noteHeap(-before);
    return moved;
}

void* memalign(size_t alignment, size_t size)
{
    void* pointer = __libc_memalign(alignment, size);
    noteHeap(sizeOf(pointer));
    return pointer;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    void* pointer = memalign(alignment, size);
    if (pointer == nullptr)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void free(void* pointer)
{
    noteHeap(-sizeOf(pointer));
    __libc_free(pointer);
}

} // extern "C"
#endif

namespace {

constexpr int kLimit = int(PluginReader::kMaxFileBytes);

struct Cost
{
    double milliseconds = 0;
    long long heapPeak = 0;
    long long heapKept = 0; // what an accepted file's document holds for as long as it is kept
    QString outcome;
};

// The heap in use when the read was done, with its document still held.
long long heapAtEnd = 0;

// Runs `work` `runs` times: the shortest time (the machines are shared: the other runs measure
// the neighbours as much as the reader), and the largest heap peak of a run.
Cost measure(int runs, const std::function<QString()>& work)
{
    std::vector<double> times;
    Cost cost;
    for (int run = 0; run < runs; ++run) {
        const long long start = heapInUse.load();
        heapPeak.store(start);
        heapAtEnd = start;
        QElapsedTimer timer;
        timer.start();
        cost.outcome = work();
        times.push_back(timer.nsecsElapsed() / 1e6);
        cost.heapPeak = std::max(cost.heapPeak, heapPeak.load() - start);
        cost.heapKept = heapAtEnd - start;
    }
    cost.milliseconds = *std::min_element(times.begin(), times.end());
    return cost;
}

QString readAndCheck(const QString& path)
{
    const Expected<PluginFile, PluginReader::LoadError> loaded = PluginReader::loadPluginFile(QFileInfo(path));
    if (!loaded)
        return QStringLiteral("refused: ") + loaded.error().message.section(QLatin1String(": "), 2).left(48);
    const Expected<void> valid = PluginReader::validatePluginFile(*loaded);
    heapAtEnd = heapInUse.load();
    if (valid)
        return QStringLiteral("valid");
    return QStringLiteral("invalid: ") + valid.error().left(40).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString plainRead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open");
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    return QString::number(text.size());
}

// ---- Shapes ------------------------------------------------------------------------------------

const QByteArray kHead = "<?xml version=\"1.0\"?>\n<novaltplugin><name>n</name><vendor>v</vendor>"
                         "<version>1</version><nfunctions>1</nfunctions>";
const QByteArray kFunction = "<function><description>Stop</description><keystroke><key1>26</key1><key2>0</key2>"
                             "<key3>0</key3></keystroke></function>";
const QByteArray kTail = "</novaltplugin>\n";

// A plugin whose one function follows `unit` repeated as often as fits in `size` bytes (at most
// `times` times when that is not negative).
QByteArray filled(const QByteArray& unit, int size = kLimit, int times = -1)
{
    QByteArray contents = kHead;
    const int room = size - contents.size() - kFunction.size() - kTail.size();
    int count = room / unit.size();
    if (times >= 0)
        count = std::min(count, times);
    contents.reserve(size);
    for (int i = 0; i < count; ++i)
        contents += unit;
    return contents + kFunction + kTail;
}

QByteArray attributes(int count, int valueLength)
{
    QByteArray element = "<e";
    const QByteArray value(valueLength, 'v');
    for (int i = 0; i < count; ++i)
        element += " a" + QByteArray::number(i) + "='" + value + "'";
    return element + "/>";
}

// A valid plugin of `count` functions, without white space.
QByteArray functions(int count)
{
    QByteArray contents = "<?xml version=\"1.0\"?>\n<novaltplugin><name>n</name><vendor>v</vendor><version>1"
                          "</version><nfunctions>" +
                          QByteArray::number(count) + "</nfunctions>";
    for (int i = 0; i < count; ++i) {
        contents += "<function><description>f" + QByteArray::number(i) +
                    "</description><keystroke><key1>1</key1><key2>2</key2><key3>3</key3></keystroke></function>";
    }
    return contents + kTail;
}

// `times` times `unit`, then one comment that fills the file up to the size limit: the most nodes
// that are admitted in the largest file that is.
QByteArray thenComment(const QByteArray& unit, int times)
{
    QByteArray contents = kHead + unit.repeated(times) + "<!--";
    contents += QByteArray(kLimit - contents.size() - 3 - kFunction.size() - kTail.size(), 'x');
    return contents + "-->" + kFunction + kTail;
}

QByteArray nested(int depth)
{
    return QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth);
}

struct Shape
{
    const char* name;
    QByteArray contents;
};

std::vector<Shape> shapes()
{
    std::vector<Shape> list;
    list.push_back({"empty file", QByteArray()});
    QFile example(QStringLiteral(KEYWEAVE_SOURCE_DIR "/data/plugins/on-air-automator.xml"));
    if (example.open(QIODevice::ReadOnly))
        list.push_back({"shipped example (on-air-automator.xml)", example.readAll()});
    list.push_back({"valid, 1,000 functions", functions(1000)});
    list.push_back({"valid, 9,000 small functions", functions(9000)});
    list.push_back({"small functions to the size limit", functions(kLimit / 120)});
    list.push_back({"64 attributes per element, to the size limit", filled(attributes(64, 0))});
    list.push_back({"64 attributes per element, 1,500 elements", filled(attributes(64, 0), kLimit, 1500)});
    list.push_back({"64 long attribute values (64 KB each)", filled(attributes(64, 65000), kLimit, 1)});
    list.push_back({"1 attribute per element, to the size limit", filled(" <e a=''/>")});
    list.push_back({"1 attribute per element, 49,990 (as dense as admitted)", filled("<a bbbbbb=''/>", kLimit, 49990)});
    list.push_back({"32 deep nests, 3,200", filled(nested(31), kLimit, 3200)});
    list.push_back({"32 deep nests, to the size limit", filled(nested(31))});
    list.push_back({"empty elements <a/>, to the size limit", filled("<a/>")});
    list.push_back({"empty elements <a/>, 99,000", filled("<a/>", kLimit, 99000)});
    list.push_back({"elements with one character of text, 49,000", filled("<a/>x", kLimit, 49000)});
    list.push_back({"elements with 13 characters of text, 49,000 (as dense as admitted)",
                    filled("<a/>xxxxxxxxxxxxx", kLimit, 49000)});
    list.push_back(
        {"text between tags to the node bound, then a comment to the size limit", thenComment("<a/>x", 49990)});
    list.push_back({"64 attributes per element to the node bound, then a comment to the size limit",
                    thenComment(attributes(64, 0), 1538)});
    list.push_back({"comments, to the size limit", filled("<!---->")});
    list.push_back({"processing instructions, to the size limit", filled("<?a?>")});
    list.push_back({"empty CDATA sections, to the size limit", filled("<a><![CDATA[]]></a>")});
    list.push_back({"one text of the size limit", filled("x")});
    list.push_back({"character references, to the size limit", filled("&#x10000;")});
    list.push_back({"long element names (60,000 characters)", filled("<" + QByteArray(60000, 'n') + "/>")});
    return list;
}

QString megabytes(long long bytes)
{
    if (!KEYWEAVE_COUNT_HEAP)
        return QStringLiteral("–");
    return QString::number(bytes / 1e6, 'f', bytes < 10000000 ? 2 : 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int runs = arguments.contains(QStringLiteral("--quick")) ? 1 : 5;
    // --only TEXT: the shapes whose name holds TEXT
    const int only = arguments.indexOf(QStringLiteral("--only"));
    const QString filter = only > 0 && only + 1 < arguments.size() ? arguments.at(only + 1) : QString();
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }

    std::printf("| shape | file KB | outcome | plain read ms | read and check ms | time / plain | plain read "
                "heap MB | read and check heap MB | heap / file size | document kept MB |\n");
    std::printf("|---|---:|---|---:|---:|---:|---:|---:|---:|---:|\n");
    int index = 0;
    for (const Shape& shape : shapes()) {
        if (!QString::fromLatin1(shape.name).contains(filter))
            continue;
        const QString path = dir.filePath(QStringLiteral("shape%1.xml").arg(index++));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(shape.contents) != shape.contents.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        const Cost plain = measure(runs, [&path] { return plainRead(path); });
        const Cost checked = measure(runs, [&path] { return readAndCheck(path); });
        const double size = std::max(1, shape.contents.size());
        std::printf("| %s | %.1f | %s | %.2f | %.2f | %.1f | %s | %s | %.1f | %s |\n", shape.name,
                    shape.contents.size() / 1024.0, qPrintable(checked.outcome), plain.milliseconds,
                    checked.milliseconds, checked.milliseconds / std::max(plain.milliseconds, 0.001),
                    qPrintable(megabytes(plain.heapPeak)), qPrintable(megabytes(checked.heapPeak)),
                    checked.heapPeak / size, qPrintable(megabytes(checked.heapKept)));
        std::fflush(stdout);
    }
    return 0;
}
