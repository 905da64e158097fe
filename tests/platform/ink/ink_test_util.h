#pragma once
// Helpers of the ink tests: files, child processes and the pinned inkjs tools.

#include <string>
#include <utility>
#include <vector>

namespace inktest {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);
std::string ShellQuote(const std::string& s);
// Runs a shell command, returns its exit status and its standard output in *out.
int Run(const std::string& command, std::string* out = nullptr);

std::string SourceDir();  // repository root
std::string BuildDir();   // the build tree (PW_BUILD_DIR)
std::string OracleDir();  // tools/ink-oracle
// Why the inkjs tools cannot run here ("" when they can).
std::string InkjsUnavailableReason();

// Compiles (input .ink, output .json) pairs with the pinned inkjs compiler in one process.
// Returns false with the compiler's messages in *errors.
bool CompileInk(const std::vector<std::pair<std::string, std::string>>& files, std::string* errors);

// Plays a compiled story with ink-play / with the inkjs runtime, feeding `input`.
std::string PlayWithInkPlay(const std::string& json, const std::string& inputFile, int seed = -1);
std::string PlayWithInkjs(const std::string& json, const std::string& inputFile, int seed = -1);

// Compares transcripts as the upstream runner does (BOM stripped, trailing newline
// ignored, line by line). Returns "" when equal, else a description of the first difference.
std::string CompareTranscripts(const std::string& expected, const std::string& actual);

}  // namespace inktest
