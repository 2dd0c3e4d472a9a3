#include "sort_run.h"

#include <cstdlib>

#include "alloc_site.h"
#include "keyword_tree.h"
#include "keyword_tree_sorted.h"
#include "list_output.h"
#include "memory_hint.h"
#include "records_read.h"

namespace {

// pointers_allocate: the array the sorted texts are collected into.
const char** pointers_allocate(int32_t count)
{
    const std::size_t bytes = sizeof(const char*) * (count > 0 ? count : 1);
    const char** pointers =
        alloc_site_refused(ALLOC_SITE_POINTERS) ? nullptr : static_cast<const char**>(std::malloc(bytes));
    memory_hint_bulk(pointers, bytes);
    return pointers;
}

const char* outcome_message(ReadOutcome outcome)
{
    if (outcome == READ_ERROR)
        return MESSAGE_READ_ERROR;
    if (outcome == READ_UTF16)
        return MESSAGE_UTF16;
    return MESSAGE_OUT_OF_MEMORY;
}

}  // namespace

int sortkeys_run(std::FILE* in, const MessageName* name, std::FILE* out)
{
    RecordBuffer records = RECORD_BUFFER_EMPTY;
    KeywordTreeBlock tree = KEYWORD_TREE_BLOCK_EMPTY;
    const char** sorted = nullptr;
    ReadOutcome outcome = records_read(in, &records);
    if (outcome == READ_COMPLETE && !keyword_tree_build(&records, &tree))
        outcome = READ_OUT_OF_MEMORY;
    // The array comes last, after the sort's own memory is given back.
    if (outcome == READ_COMPLETE && (sorted = pointers_allocate(records.count)) == nullptr)
        outcome = READ_OUT_OF_MEMORY;
    if (outcome == READ_COMPLETE)
        list_print(sorted, keyword_tree_collect(tree.root, sorted, 0), out);
    else
        message_print(out, outcome_message(outcome), name);
    std::free(sorted);
    keyword_tree_block_release(&tree);
    record_buffer_release(&records);
    return outcome == READ_COMPLETE ? 0 : 1;
}
