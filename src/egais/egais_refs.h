#pragma once
// Helpers that read the EGAIS reference data of documents.
class TNode;

// The node that carries an organisation's names inside a participant block:
// the node itself when it has a FullName, else its first UL, FL, FO or TS
// child; nullptr for none.
TNode* GetOrgNode(TNode* node);
