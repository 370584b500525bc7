// quorvel-batch: the libraries the converter starts, then the batch run.

#include "batch/batch.h"
#include "engine/conversion_job.h"
#include "engine/failure_reason.h"
#include "platform/files.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>

#include <QString>
#include <QStringList>

int main(int argc, char** argv)
{
    using namespace quorvel;
    Job().programFolder = ProgramFolder();
    ilInit();
    iluInit();
    FreeImage_SetOutputMessage(NoteFreeImageMessage);
    QStringList args;
    // As the converter does: bytes that are no UTF-8 must not name a look-alike file.
    for (int i = 1; i < argc; ++i) args << DecodeNativeName(QByteArray(argv[i]));
    return RunBatch(args);
}
