// A damaged Access file given to the importer, as File > Open and tarvix-cli
// give it: the import either completes or is refused with a message, and
// never leaves a scratch or half-made file, never changes the source, never
// takes the process down (libmdb runs in the importer's child, where a crash
// or a hang of its own is contained).
#include "db/database.h"
#include "fuzzsupport.h"
#include "import/accessimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("damaged.mdb"));
    const QString target = folder.filePath(QStringLiteral("imported.mdb"));
    db::Database::closeAll();
    QFile::remove(target);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(bytes);
    }
    // Shorter than libFuzzer's own time-out, so a hung child is the importer's to end.
    accessimport::AccessImport import(source, target, std::chrono::seconds(3));
    const accessimport::Outcome outcome = import.run();
    fuzz::require(outcome.status == accessimport::Outcome::Imported ||
                      outcome.status == accessimport::Outcome::SourceRefused,
                  "an import ends imported or refused");
    fuzz::require(!outcome.message.isEmpty(), "the outcome has a message");
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    fuzz::require(left.size() == (outcome.status == accessimport::Outcome::Imported ? 2 : 1),
                  "nothing but the source and a whole new file");
    if (outcome.status == accessimport::Outcome::Imported)
        fuzz::require(db::Database::open(target)->walkTo(QStringLiteral("Main")).has_value(),
                      "an imported file has Main");
    QFile file(source);
    fuzz::require(file.open(QIODevice::ReadOnly) && file.readAll() == bytes, "the source is unchanged");
    return 0;
}
