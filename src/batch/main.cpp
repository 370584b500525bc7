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
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return RunBatch(args);
}
