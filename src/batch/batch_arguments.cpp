/*
 * Turns the batch's arguments into a BatchRequest, then into settings the converter can run with.
 * ParseBatchArguments walks the arguments once, keeps the batch's own switches and leaves what it
 * does not know to TakeConverterOption, which looks it up in the option table and stores it
 * unparsed in optionParams, or in inputs when it names an input. TakeConverterOptions later parses
 * that list into the settings and job of the BatchRun. OptionsDigest comes last, because it hashes
 * the finished settings. Errors travel as text: in BatchRequest::error from the first stage, as
 * the returned string from the second.
 */
#include "batch/batch_arguments.h"

#include "batch/batch_run.h"

#include "cli/command_line.h"
#include "cli/console_driver.h"
#include "cli/option_table.h"
#include "core/message_catalogue.h"
#include "engine/host/format_table.h"
#include "platform/files.h"
#include "core/identity.h"
#include "settings/app_settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cstring>

namespace quorvel {

namespace {

// The whole argument must match, in either case: "-R" is "-r", but "--recursive=1" is no switch
// and falls through to the converter's options.
bool IsSwitch(const QString& arg, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (arg.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// One of the converter's options, taken as the console takes it; false with
// the error when it is none or lacks its value.
bool TakeConverterOption(const QStringList& args, qsizetype& i, BatchRequest& r)
{
    const QString& arg = args[i];
    const QString name = OptionName(arg);
    const OptionRow* row = FindOption(name, OptionScope::CommandLine);
    // The window is no business of a batch run.
    if (!row || row->kind == OptionKind::Window) {
        r.error = QStringLiteral("unknown option '%1'").arg(arg);
        return false;
    }
    const bool shortForm = !arg.startsWith(QLatin1String("--"));
    // Noted for the batch's own progress line, yet the option goes on to the converter's list
    // below like the others.
    if (row->kind == OptionKind::Quiet) r.quiet = true;
    if (row->rule == ValueRule::A && shortForm) {
        if (i + 1 >= args.size()) {
            r.error = QStringLiteral("option '%1' needs a value").arg(arg);
            return false;
        }
        // Moving i on here keeps the caller's loop from reading the value as an argument of its
        // own. The value is not examined, so it may begin with a dash.
        const QString value = args[++i];
        if (row->kind == OptionKind::Input) r.inputs << value;
        else r.optionParams << arg << value;
        return true;
    }
    if (row->rule != ValueRule::None && arg.indexOf(u'=') < 0) {
        r.error = QStringLiteral("option '%1' needs a value (%1=...)").arg(arg);
        return false;
    }
    if (row->kind == OptionKind::Input) r.inputs << OptionValue(arg);
    else r.optionParams << arg;
    return true;
}

}  // namespace

bool ParseMemorySize(const QString& text, uint64_t& bytes)
{
    QString digits = text.trimmed().toUpper();
    // "IB" has to be tried before "B": "2GiB" would otherwise lose just its last letter, and "2GI"
    // is no number.
    if (digits.endsWith(QLatin1String("IB"))) digits.chop(2);
    else if (digits.endsWith(u'B')) digits.chop(1);
    int shift = 0;
    // A lone "B" is empty by now, and back() must not be called on an empty string; toULongLong
    // then refuses it.
    if (!digits.isEmpty()) {
        const qsizetype unit = QStringLiteral("KMGT").indexOf(digits.back());
        if (unit >= 0) {
            // The place in "KMGT" gives the power of 1024: G is at 2, so the shift is 30 and "2G"
            // becomes 2 << 30 = 2147483648.
            shift = 10 * static_cast<int>(unit + 1);
            digits.chop(1);
        }
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    // The bound is checked before shifting, as a shift drops the high bits silently: with T the
    // limit is 16777215, and 16777216T would be 2^64. Zero is refused because a memoryBudget of 0
    // stands for the default. On failure bytes keeps its old value.
    if (!ok || value == 0 || (shift > 0 && value > (UINT64_MAX >> shift))) return false;
    bytes = static_cast<uint64_t>(value) << shift;
    return true;
}

// Stops at the first error, with the fields read so far left filled in. RunBatch looks at the
// error before help or version, so a bad option wins over --help. The batch's names are tried
// before the option table, so they hide a converter option spelled the same.
BatchRequest ParseBatchArguments(const QStringList& args)
{
    BatchRequest r;
    bool onlyNames = false;
    // The value of a batch option: after "=", or the next argument.
    auto valueOf = [&](qsizetype& i, const QString& arg, QString& value) {
        // The first "=" splits, so "--base=a=b" gives "a=b", and "--report=" gives an empty value
        // rather than taking the next argument.
        const qsizetype equals = arg.indexOf(u'=');
        if (equals >= 0) {
            value = arg.mid(equals + 1);
            return true;
        }
        if (i + 1 >= args.size()) {
            r.error = QStringLiteral("option '%1' needs a value").arg(arg);
            return false;
        }
        value = args[++i];
        return true;
    };
    auto named = [](const QString& arg, const char* name) {
        // Without "=" indexOf gives -1, and left(-1) returns the whole string, so "--jobs" and
        // "--jobs=4" both match.
        const QString head = arg.left(arg.indexOf(u'='));
        return head.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A lone "-" counts as a name, and so does an empty argument. After "--" everything does,
        // a second "--" included.
        if (onlyNames || !arg.startsWith(u'-') || arg.size() == 1) {
            r.inputs << arg;
            continue;
        }
        if (arg == QLatin1String("--")) { onlyNames = true; continue; }
        if (IsSwitch(arg, {"-r", "--recursive"})) { r.recursive = true; continue; }
        if (IsSwitch(arg, {"-h", "-?", "--help"})) { r.help = true; continue; }
        if (IsSwitch(arg, {"-v", "--version"})) { r.version = true; continue; }
        if (IsSwitch(arg, {"--newer"})) { r.newer = true; continue; }
        if (IsSwitch(arg, {"--dry-run"})) { r.dryRun = true; continue; }
        if (IsSwitch(arg, {"-0", "--null"})) { r.nullSeparated = true; continue; }
        // What follows is taken as report names, even when it begins with a dash, so other
        // switches have to come before this one.
        if (IsSwitch(arg, {"--merge-reports"})) { r.mergeReports = true; onlyNames = true; continue; }
        QString value;
        if (arg == QLatin1String("-j") || named(arg, "--jobs") || (arg.startsWith(QLatin1String("-j")) && !arg.startsWith(QLatin1String("--")))) {
            // Handles "-j4", where mid(2) is "4". The long form does not start with "-j", as its
            // second character is a dash, so it goes to valueOf along with a bare "-j".
            if (arg.startsWith(QLatin1String("-j")) && arg.size() > 2) value = arg.mid(2);
            else if (!valueOf(i, arg, value)) return r;
            bool ok = false;
            r.jobs = value.toInt(&ok);
            // Zero is refused on the command line because it already means "the usable cores" in
            // the request.
            if (!ok || r.jobs < 1 || r.jobs > 1024) {
                r.error = QStringLiteral("invalid number of jobs '%1'").arg(value);
                return r;
            }
            continue;
        }
        if (named(arg, "--memory")) {
            if (!valueOf(i, arg, value)) return r;
            if (!ParseMemorySize(value, r.memoryBudget)) {
                r.error = QStringLiteral("invalid memory size '%1'").arg(value);
                return r;
            }
            continue;
        }
        if (named(arg, "--files-from")) {
            if (!valueOf(i, arg, r.filesFrom)) return r;
            continue;
        }
        if (named(arg, "--report")) {
            if (!valueOf(i, arg, r.reportFile)) return r;
            continue;
        }
        if (named(arg, "--base")) {
            if (!valueOf(i, arg, r.base)) return r;
            // An empty base could not be told from a run without --base, since no separate flag is
            // kept; --plan is checked for the same reason.
            if (r.base.isEmpty()) {
                r.error = QStringLiteral("option '--base' needs a folder");
                return r;
            }
            continue;
        }
        if (named(arg, "--plan")) {
            if (!valueOf(i, arg, r.planFile)) return r;
            if (r.planFile.isEmpty()) {
                r.error = QStringLiteral("option '--plan' needs a file");
                return r;
            }
            continue;
        }
        if (named(arg, "--shard")) {
            if (!valueOf(i, arg, value)) return r;
            const qsizetype slash = value.indexOf(u'/');
            bool okIndex = false, okCount = false;
            // "2/8" gives index 2 and count 8. With no slash, or nothing before it, both ok flags
            // stay false and the value is refused. So is "8/8", since the parts run from 0 to 7. A
            // count of at least 1 keeps shardCount 0 free to mean no --shard.
            const int index = slash > 0 ? value.left(slash).toInt(&okIndex) : 0;
            const int count = slash > 0 ? value.mid(slash + 1).toInt(&okCount) : 0;
            if (!okIndex || !okCount || count < 1 || index < 0 || index >= count) {
                r.error = QStringLiteral("invalid shard '%1' (K/N with 0 <= K < N)").arg(value);
                return r;
            }
            r.shardIndex = index;
            r.shardCount = count;
            continue;
        }
        if (named(arg, "--retries")) {
            if (!valueOf(i, arg, value)) return r;
            bool ok = false;
            r.retries = value.toInt(&ok);
            // Counts the tries after the first: with 2, WorkerDrive::TryAgain lets a file run
            // three times at most.
            if (!ok || r.retries < 0 || r.retries > 100) {
                r.error = QStringLiteral("invalid number of retries '%1'").arg(value);
                return r;
            }
            continue;
        }
        if (IsSwitch(arg, {"--claim"})) { r.claim = true; continue; }
        if (named(arg, "--claim-stale")) {
            if (!valueOf(i, arg, value)) return r;
            bool ok = false;
            r.claimStale = value.toLongLong(&ok);
            // Zero is allowed: TakeClaim then never treats another host's claim as stale by its
            // age.
            if (!ok || r.claimStale < 0) {
                r.error = QStringLiteral("invalid number of seconds '%1'").arg(value);
                return r;
            }
            continue;
        }
        // Must stay last, as it reports whatever the option table lacks as unknown. It may move i
        // past a value.
        if (!TakeConverterOption(args, i, r)) return r;
    }
    return r;
}

QStringList BatchHelpLines(const QString& programName)
{
    // Defaults and limits are repeated here by hand, such as the 3600 seconds of claimStale, and
    // have to change along with BatchRequest and the parser.
    static const char* const lines[] = {
        " ",
        "Usage: %s1% [options] -o DIR FILE...",
        " ",
        "Converts every PNG FILE, and with -r every PNG file in a named folder and its",
        "subfolders, into a DDS texture in DIR, in one run, several files at once.",
        "Relative names are taken against the current directory. Batches run beside",
        "each other; a batch waits while quorvel itself runs.",
        " ",
        "  %s1% -o textures *.png",
        "  %s1% -r -o textures art --width=256 --height=256",
        "  find art -name '*.png' -print0 | %s1% -0 --files-from=- -o textures",
        " ",
        "Options:",
        " ",
        "  -o DIR, --output=DIR      Set output folder",
        "  -r, --recursive           Take the PNG files in folders and their subfolders",
        "  -i FILE, --input=FILE     Add an input file",
        "  --files-from=FILE         Add the files named in FILE, one a line (- for stdin)",
        "  -0, --null                Names in the --files-from list end with NUL",
        "  -j N, --jobs=N            Convert N files at once (default: usable cores)",
        "  --memory=SIZE             Start no file beyond SIZE bytes of estimated memory",
        "  --newer                   Skip files whose output is newer than the input and",
        "                            was made with the same options",
        "  --dry-run                 Print what would be written; write nothing",
        "  --report=FILE             Write one JSON line per file and a summary to FILE",
        "  --base=DIR                Mirror each input's path below DIR (default: -r FOLDER)",
        "  --shard=K/N               Convert only part K of N of the files (0 <= K < N)",
        "  --plan=FILE               Write one JSON line per file of the whole set to FILE",
        "  --retries=N               Try a file again up to N times when its worker was",
        "                            killed or its write failed for want of space or of I/O",
        "  --claim                   Claim each output in work (OUTPUT.claim), so that",
        "                            batches over one set never convert a file twice",
        "  --claim-stale=SECONDS     Take over another host's claim this old (default:",
        "                            3600; 0: never); a dead owner's on this host at once",
        "  -q, --quiet               Don't show the progress line",
        "  -d, --debug               Print debug information to stdout",
        "  -p, --pause               Pause at exit",
        "  -h, -?, --help            Display this help and exit",
        "  -v, --version             Display version information and exit",
        "  --merge-reports FILE...   Print the summary of several reports (shards) and",
        "                            exit 1 when a file failed or an output is missing",
        "    ...                     Every conversion option of quorvel (quorvel -h)",
        " ",
        "Each file that fails prints one line on stderr when it fails: its name and why.",
        "Exit status: 0 when every file converted or was skipped, 1 when some failed,",
        "2 on bad usage. A file another batch has claimed is skipped.",
    };
    QStringList out;
    for (const char* line : lines) out << FillPlaceholders(QString::fromLatin1(line), programName);
    return out;
}

std::optional<QString> TakeConverterOptions(BatchRun& run)
{
    AppSettings& s = run.s;
    ConversionJob& job = run.job;
    // The format tables are built and the job and settings reset before ParseOptions runs; a reset
    // after it would wipe out what the options had set.
    BuildInputFormats(Formats());
    BuildOutputFormats(Formats());
    ResetConversionJob(job);
    ResetSettings(s, true);
    BuildMessageCatalogue();

    // Kept in the run, not just parsed, because OptionsDigest goes through the list again to find
    // the profiles.
    run.params = CleanParameters(run.request.optionParams);
    ParseOptions(run.params, s, job, run.state);
    if (!run.state.error.isEmpty()) return run.state.error;
    job.consoleRun = 1;
    if (job.outputFolder.isEmpty()) return QStringLiteral("no output folder (-o DIR)");
    if (run.request.inputs.isEmpty() && run.request.filesFrom.isEmpty()) return QStringLiteral("no input files");
    // Has to be set before the output folder is made absolute and before the digest, which
    // resolves profile names against it.
    run.current = CurrentFolder();
    run.givenOutput = job.outputFolder;
    job.outputFolder = AbsoluteClean(run.givenOutput, run.current);
    if (!job.outputFolder.endsWith(u'/')) job.outputFolder += u'/';
    // A missing output folder is made once the run is sure to start (not by --dry-run).
    run.outputKind = FileSize(AbsoluteClean(run.givenOutput, run.current));
    // A size of 0 or more means a file is in the way. The negative value of any other case stays
    // in outputKind for later steps.
    if (run.outputKind >= 0) return QStringLiteral("output folder '%1' exists and is not a folder").arg(run.givenOutput);
    QString problem;
    if (!CheckConsoleSettings(s, job, problem)) return problem;
    run.digest = OptionsDigest(run);
    return std::nullopt;
}

// The parts go in a fixed order: version, output format, settings in table order, then profiles as
// given. Reordering the table or renaming a key therefore changes the digest of unchanged options.
QString OptionsDigest(const BatchRun& run)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each part with its length: no two lists of parts hash alike.
    auto add = [&hash](const QByteArray& part) {
        // The parts "ab", "c" are hashed as "2:ab1:c" and "a", "bc" as "1:a2:bc"; without the
        // lengths both would be "abc".
        hash.addData(QByteArray::number(part.size()) + ':');
        hash.addData(part);
    };
    add(FormatVersionText(VersionCode).toUtf8());
    add(run.job.outputFormat.toUtf8());
    // A new settings group that affects the output's bytes has to be added here, or changing its
    // settings leaves the digest as it was.
    static const char* const shaping[] = {"Input", "Output", "Adjustment", "Transform", "Frame", "Watermark"};
    for (const SettingRow& row : SettingsTable()) {
        const bool shapes = std::any_of(std::begin(shaping), std::end(shaping),
                                        [&row](const char* group) { return std::strcmp(group, row.group) == 0; });
        if (!shapes) continue;
        QString value;
        // Nine significant digits tell any two 32-bit floats apart. With the default six,
        // 0.1234567 and 0.1234568 would both read 0.123457 and hash alike.
        if (IsTextSetting(row)) value = SettingText(run.s, row);
        else if (row.type == SettingType::Float) value = QString::number(SettingFloat(run.s, row), 'g', 9);
        else value = QString::number(SettingNumber(run.s, row));
        add(QByteArray(row.group) + '/' + row.key + '=' + value.toUtf8());
    }
    // A profile's contents, as a value set twice or a key the table lacks leaves no trace in the settings.
    for (const QString& param : run.params) {
        const OptionRow* row = FindOption(OptionName(param), OptionScope::CommandLine);
        if (!row || row->kind != OptionKind::Profile) continue;
        QFile profile;
        // The bytes count, not the name, so an edited profile changes the digest and a renamed one
        // does not. A profile that cannot be opened still adds a part, which keeps the run
        // distinct from one given no profile.
        add(OpenNamedFile(profile, AbsoluteClean(OptionValue(param), run.current)) ? profile.readAll() : QByteArray("-"));
    }
    // The first 32 of the 64 hex digits are kept, that is 128 bits of the hash.
    return QString::fromLatin1(hash.result().toHex().left(32));
}

}  // namespace quorvel
