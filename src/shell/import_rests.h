#pragma once
// The import of EGAIS rests files: the rests replies of register 1 and
// register 2, saved as XML files, become a new correction of rests that the
// user checks and saves in the document editor.
#include <QString>
#include <functional>
#include <memory>

class TNode;
struct TOrg;

// Opens the document editor for a new correction of rests of org from the
// rests nodes (either may be null; the trees stay the caller's). The
// editor's module installs it at start-up.
using TRestsEditor = std::function<void(const TOrg& org, TNode* reg1, TNode* reg2)>;
extern TRestsEditor ShowRestsDocument;

// One rests file read and bound to the rests schema; null after saying why
// in a message box.
std::unique_ptr<TNode> LoadRestsFile(const QString& path);

// The whole import: the question, a file for each register (either may be
// skipped), and the editor when at least one file was read. A bad file stops
// the import before the next file is asked for, and nothing is created.
void ImportEgaisRests(const TOrg& org);
