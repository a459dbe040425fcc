// The files a run will write, checked before the first stage: a run that
// cannot write its result, or would overwrite its own input, ends before it
// does any work.

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/qvAtomicFile.h"
#include "base/qvBase.h"
#include "base/qvFileIdentity.h"
#include "main/velmorinTool.h"
#include "velmorin/core/velmorinOutputWave.h"

namespace {

// A file the run writes, the words its messages begin with, the option that
// names it, and the one input it may replace: the setup file that -iparam
// read whole at the start may be written back.
struct RunFile {
    const char *path;
    const char *message;
    const char *option;
    const char *rewrites = nullptr;
};

constexpr const char *outputArgument = "the output file";

bool firstGeneration(const VelmorinCond &s)
{
    return s.lx1_flag || s.razara_flag;
}

// A synthesis: neither a parameter file nor analysis files are asked for.
bool writesWave(const VelmorinCond &s, const VelmorinToolRun &run)
{
    return !velmorinIsVLFName(run.outputFile) && !s.ana_flag && !s.src_flag;
}

// The outputs of the road (velmorinRunRoad) at these options, with the
// messages of its write failures. Two parameter files are refused before
// anything is written.
std::vector<RunFile> outputsOf(const VelmorinCond &s, const VelmorinToolRun &run)
{
    std::vector<RunFile> outputs;
    const bool outputVLF = velmorinIsVLFName(run.outputFile), inputVLF = velmorinIsVLFName(run.inputFile);
    if (outputVLF && inputVLF) return outputs;
    // -src writes the F0 files of an F0 analysis, which needs a wave.
    const bool analysesWave = !inputVLF && !s.syn_flag;
    if (s.src_flag && analysesWave) {
        outputs.push_back({run.outputFile, "velmorin: can't write F0 file: ", outputArgument});
        if (velmorinNamed(s.f0infofile)) {
            outputs.push_back({s.f0infofile, "velmorin: can't write F0 information file: ", "-f0infofile"});
        }
        // The first generation has neither tuned F0 nor voicing.
        if (!firstGeneration(s) && velmorinNamed(s.tunedf0file)) {
            outputs.push_back({s.tunedf0file, "velmorin: can't write Tuned-F0 file: ", "-tunedf0file"});
        }
        if (!firstGeneration(s) && velmorinNamed(s.vuvfile)) {
            outputs.push_back({s.vuvfile, "velmorin: can't write V/UV file: ", "-vuvfile"});
        }
    }
    if (outputVLF) {
        outputs.push_back({run.outputFile, "velmorin: cannot open VLF file: ", outputArgument});
    } else if (s.ana_flag) {
        outputs.push_back({run.outputFile, "velmorin: can't write analysis file: ", outputArgument});
        if (velmorinNamed(s.apfile)) {
            outputs.push_back({s.apfile, "velmorin: can't write aperiodic energy file: ", "-apfile"});
        }
    } else if (writesWave(s, run)) {
        outputs.push_back({run.outputFile, "velmorin: can't write wave file: ", outputArgument});
    }
    if (toolFlags.oparam[0] != '\0') {
        outputs.push_back({toolFlags.oparam, "velmorin: can't write setup file: ", "-oparam", toolFlags.iparam});
    }
    return outputs;
}

// The files the run reads: its input, the input setup file and every named
// file that is not one of its outputs.
std::vector<const char *> inputsOf(const VelmorinCond &s, const VelmorinToolRun &run,
                                   const std::vector<RunFile> &outputs)
{
    std::vector<const char *> inputs = {run.inputFile};
    if (toolFlags.iparam[0] != '\0') inputs.push_back(toolFlags.iparam);
    for (const char *path : {s.f0file, s.f0infofile, s.tunedf0file, s.vuvfile, s.apfile}) {
        // An option's file is an output when its very name is listed there.
        bool written = false;
        for (const RunFile &output : outputs) written = written || output.path == path;
        if (velmorinNamed(path) && !written) inputs.push_back(path);
    }
    return inputs;
}

[[noreturn]] void refuse(const RunFile &output, const std::string &why)
{
    qvError(1, "%s%s: %s\n", output.message, output.path, why.c_str());
    std::exit(1);
}

// Every writer of the tool takes "-" for the standard output, so an output
// is judged with it (one judgement of the name with the atomic file's); an
// input, which its reader opens by itself, without.
std::optional<qv::FileIdentity> outputIdentity(const char *path)
{
    return qv::fileIdentity(path, stdout);
}

void checkWritable(const RunFile &output, const std::vector<const char *> &inputs)
{
    if (const int why = qv::whyUnwritable(output.path, stdout)) refuse(output, std::strerror(why));
    // The same file under any name or link, existing or not.
    for (const char *input : inputs) {
        if (input == output.rewrites) continue;
        if (qv::writesInput(output.path, stdout, input)) {
            refuse(output, std::string("it is the input file ") + input);
        }
    }
}

// Refuses an output that is the same file as one listed before it: one of
// the two would be lost.
void checkDistinct(const std::vector<RunFile> &outputs, size_t index)
{
    const RunFile &output = outputs[index];
    const std::optional<qv::FileIdentity> identity = outputIdentity(output.path);
    if (!identity) return;
    for (size_t earlier = 0; earlier < index; earlier++) {
        // The one output argument is the file of whichever stage ends the run.
        if (outputs[earlier].path == output.path) continue;
        if (outputIdentity(outputs[earlier].path) == identity) {
            refuse(output, std::string(output.option) + " and " + outputs[earlier].option + " name the same file");
        }
    }
}

} // namespace

void velmorinCheckOutputs(const VelmorinToolRun &run)
{
    if (writesWave(cond, run)) {
        velmorinCheckOutputPlugin(run.options);
        // An input wave gives the width its own.
        if (cond.syn_flag || velmorinIsVLFName(run.inputFile)) velmorinCheckSampleWidth(run.options);
    }
    const std::vector<RunFile> outputs = outputsOf(cond, run);
    const std::vector<const char *> inputs = inputsOf(cond, run, outputs);
    for (size_t i = 0; i < outputs.size(); i++) {
        checkWritable(outputs[i], inputs);
        checkDistinct(outputs, i);
    }
    // The tool writes audio through the WAV writer unless told otherwise.
    if (writesWave(cond, run) && qvStrCaseCmp(cond.output_plugin, velmorin::wavWriter) == 0 &&
        velmorin::otherAudioSuffix(run.outputFile)) {
        qvWarning("velmorin: %s is written as a WAV file, whatever its name says\n", run.outputFile);
    }
}
