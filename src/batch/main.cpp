// quorvel-batch: the engine linked in and its libraries started before the
// workers fork, then the batch run.

#include "batch/batch.h"
#include "engine/host/engine.h"
#include "platform/console.h"
#include "platform/files.h"

#include <QString>
#include <QStringList>

int main(int argc, char** argv)
{
    using namespace quorvel;
    StartEngineLibraries();
    UseEngine(&BuiltInEngine());
    // A tree from an old archive holds names that are no UTF-8: the batch
    // takes them as the bytes they are, and names their outputs from them.
    KeepUndecodableNames(true);
    QStringList args;
    for (int i = 1; i < argc; ++i) args << DecodeNativeName(QByteArray(argv[i]));
    const int code = RunBatch(args);
    // A batch stopped by a signal has reported and cleaned up; now it ends as interrupted.
    EndOfCaughtStopSignal();
    return code;
}
