/*
 * Reads the records, builds a tree over them and prints its collected texts, with one outcome
 * value carrying any failure to the message and exit status.
 */
#include "sort_run.h"

#include "keyword_tree.h"
#include "keyword_tree_sorted.h"
#include "list_output.h"
#include "records_read.h"

namespace {

// Expects a failure: any other value, even READ_COMPLETE, gets the out-of-memory message.
const char* outcome_message(ReadOutcome outcome)
{
    if (outcome == READ_ERROR)
        return MESSAGE_READ_ERROR;
    if (outcome == READ_UTF16)
        return MESSAGE_UTF16;
    return MESSAGE_OUT_OF_MEMORY;
}

}  // namespace

int sortkeys_run(std::FILE* in, const MessageName* name, bool unique, std::FILE* out)
{
    RecordBuffer records = RECORD_BUFFER_EMPTY;
    // Starts empty because the release below runs even when a failed read skips the build.
    KeywordTreeBlock tree = KEYWORD_TREE_BLOCK_EMPTY;
    ReadOutcome outcome = records_read(in, &records);
    if (outcome == READ_COMPLETE && !keyword_tree_build(&records, &tree))
        outcome = READ_OUT_OF_MEMORY;
    if (outcome == READ_COMPLETE)
        list_print(tree.sorted, keyword_tree_collect(tree.root, tree.sorted, 0), unique, out);
    else
        message_print(out, outcome_message(outcome), name);
    keyword_tree_block_release(&tree);
    record_buffer_release(&records);
    return outcome == READ_COMPLETE ? 0 : 1;
}
