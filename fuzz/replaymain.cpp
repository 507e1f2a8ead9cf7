// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target once over each file given on the command line, or over every file of each
// folder given, without libFuzzer: the test suite replays the seed inputs and every input that
// once broke a target this way, with the compiler and checks of an ordinary build.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size);

namespace {

bool runOn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                if (!runOn(it.next()))
                    return 1;
                ++inputs;
            }
        } else {
            if (!runOn(path))
                return 1;
            ++inputs;
        }
    }
    std::printf("%d inputs, every property held\n", inputs);
    // A seed folder that went missing would otherwise pass unnoticed.
    return inputs > 0 ? 0 : 1;
}
