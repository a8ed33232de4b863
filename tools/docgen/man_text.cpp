/*
 * Holds the prose of the qv-cli(1) page as constants in finished roff, plus the rows of its exit
 * status table. man_page() puts a heading before most of these texts and appends them unescaped,
 * so hyphens in flags, backslashes and font changes are spelled here by hand. Each constant ends
 * with a line feed, for the next heading or macro must begin a line. Line length matters little
 * outside no-fill blocks, since tidy() wraps the page afterwards. No line of running text may
 * start with a dot or an apostrophe, because roff would read it as a request.
 */
#include "docgen/man_text.hpp"

#include <array>

namespace qv::docgen {

namespace {

// Rows print in this order, and one status may have several. The number in the first column comes
// from the enum, but statuses named inside the prose, such as the 2 and the 1 in the row on body
// files, are typed by hand and have to be changed along with it. A situation ends without a line
// feed, because exit_status_section() adds one before the closing T}. The array counts its rows
// itself, so a new one needs no size changed.
constexpr std::array kExitStatuses = {
    ExitStatusRow{
        Exit::ok,
        R"man(The desktop application answered, whatever the HTTP status: the answer text on standard output, followed by a line feed. Also \fB\-\-help\fR, \fB\-h\fR, \fBhelp\fR, \fB\-\-version\fR and \fB\-V\fR, and \fB\-\-dry\-run\fR once the request is shown; a local failure under \fB\-\-dry\-run\fR ends with the status it has without it.)man"},
    ExitStatusRow{
        Exit::refused,
        R"man(\fBcloudphone upload\fR or \fBcloudphone install\-app\fR, which are refused: an \fBError:\fR line on standard error; nothing is sent.)man"},
    ExitStatusRow{
        Exit::usage,
        R"man(Invalid command line (unknown command or flag, bad value, missing subcommand): \fBerror:\fR and a hint to \fB\-\-help\fR on standard error.)man"},
    ExitStatusRow{Exit::usage, R"man(No arguments at all: the help on standard error.)man"},
    ExitStatusRow{
        Exit::failure,
        R"man(No port found: \fBError: Could not detect Quorvanta port. Is Quorvanta running?\fR on standard error.)man"},
    ExitStatusRow{
        Exit::failure,
        R"man(Invalid \fB\-\-json\-data\fR or \fB\-\-json\-file\fR text, a \fB\-\-json\-file\fR that cannot be read (\fBError: cannot read \-\-json\-file\fR \(aq\fIpath\fR\(aq: \fIreason\fR, also when it is too large for memory), or a failed check of the body: \fBError:\fR and the message on standard error; nothing is sent. The file is read only when the body is built, so a missing port (exit status 2) and a refused command (exit status 1) are reported first.)man"},
    ExitStatusRow{
        Exit::failure,
        R"man(The request failed before an answer (refused, time limit, protocol error, body cut off): \fB{"error":true,"message":"qvhttp error: .\|.\|."}\fR on standard output.)man"},
    ExitStatusRow{
        Exit::failure,
        R"man(Standard output could not be written: nothing more is written; for an error other than a closed pipe, a line on standard error.)man"},
    ExitStatusRow{
        Exit::http_error,
        R"man(With \fB\-\-fail\fR, the answer's HTTP status was 400 or higher: the answer on standard output as usual, and \fBError: HTTP status\fR \fIcode reason\fR on standard error. Used for nothing else.)man"},
    ExitStatusRow{
        Exit::items_failed,
        R"man(With \fB\-\-batch\fR, at least one item did not end with exit status 0: every item still has its record on standard output, which says how it ended (see \fBBATCH MODE\fR).)man"},
    ExitStatusRow{
        Exit::internal_error,
        R"man(Internal inconsistency, such as a command without a route: \fBError: internal error:\fR .\|.\|. on standard error.)man"},
};

}  // namespace

// The span looks into an array of static storage whose texts are string literals, so it stays
// valid for the whole run and nothing is copied.
std::span<const ExitStatusRow> exit_statuses() { return kExitStatuses; }

// The extern declarations in the header give these constants external linkage. A const at
// namespace scope is otherwise local to its file, so without that include man_page.cpp would not
// link. The opening .PP matters here: the text follows the generated list of commands, and the
// macro ends the indent of its last .TP item.
const std::string_view kDescription = R"man(.PP
Each run parses the command line, finds the port the desktop application listens on (see
\fBPORT DISCOVERY\fR), builds one JSON body from the subcommand's flags and
\fB\-\-json\-data\fR, sends one HTTP request to 127.0.0.1 and prints the answer unchanged.
Any HTTP status counts as an answer.
.PP
Every option takes exactly one value, as \fB\-\-flag\fR \fIvalue\fR or \fB\-\-flag\fR=\fIvalue\fR.
A word that starts with \fB\-\fR is never taken as a value, so a value that starts with a hyphen
needs the \fB=\fR form: \fB\-\-args=\-\-mute\-audio\fR.
Booleans take the word \fBtrue\fR or \fBfalse\fR.
Integers are plain decimal digits and are checked against their range.
A repeatable flag takes one value per occurrence, in order; values are never split at commas.
Any other flag may be given once per command level.
.PP
\fB\-\-json\-data\fR gives a raw JSON body.
Flags are written over a JSON object given there; any other JSON value is sent as given.
Keys are always written sorted and compactly.
)man";

// The generated option items follow directly, each starting with its own .TP, so the text ends as
// plain running text with no block left open. Its .PP stands right after the heading and is
// dropped by tidy().
const std::string_view kGlobalOptionsIntro = R"man(.PP
These options are accepted before the command and after any subcommand, at every level.
Given at several levels, the deepest one counts.
)man";

// The numbered items state an order of precedence, so moving one changes the meaning and not just
// the layout. The 4 after each .IP tag is the indent, and the .PP after the last item returns to
// the margin. By these words a QV_PORT of +8080 counts, while 70000 is above 65535 and is passed
// over. The times and limits are typed here and do not follow any constant.
const std::string_view kPortDiscovery = R"man(.PP
The port is settled before anything else, from the first of these that gives one:
.IP 1. 4
\fB\-\-port\fR.
.IP 2. 4
The environment variable \fBQV_PORT\fR: an optional \fB+\fR and decimal digits, at most 65535.
Any other value is ignored without a message.
.IP 3. 4
The desktop application's IPC socket \fI/tmp/Quorvanta\-cli\fR (or the path in \fBQV_IPC_SOCKET\fR):
\fB{"action":"getPort"}\fR is written and a JSON object with a \fBport\fR member is read back,
each within 2 seconds.
The answer is believed only when the process at the other end runs as the same user, or as root.
.PP
When none gives a port the run ends with exit status 2, before any command is looked at.
With \fB\-\-wait\fR \fIseconds\fR, a socket that is missing, refuses or stays silent, and an HTTP
connection that is refused, are tried again with a growing pause (50 ms up to 1 s) until the
time has passed; nothing is tried again once any byte of the request has been written.
\fBQV_DEBUG\fR shows which source gave the port and why each earlier one was passed over.
)man";

// Each .nf needs its .fi on a line that holds nothing else: tidy() compares whole lines, and a
// missing .fi or a trailing blank would leave the rest of the page unwrapped. The three record
// forms are kept in a no-fill block so that each stays on one line, as in the real output. The
// limits and exit statuses are plain text: with 4 jobs, twice that number means at most eight
// items held at once. The jq example escapes its hyphens by hand, so a copied command keeps plain
// ones.
const std::string_view kBatchMode = R"man(.PP
\fB\-\-batch\fR \fIfile\fR (\fB\-\fR: standard input) runs many operations in one process.
The file holds JSON Lines: each line that is not blank is one item, either a JSON array of
strings, the words that would follow \fBqv\-cli\fR on a command line, or an object
\fB{"args":\fR [.\|.\|.]\fB,"id":\fR \fIany JSON value\fR\fB}\fR.
Items are parsed with the same rules and messages as a command line.
Lines are read as they arrive, so the file may be a pipe that a script keeps writing.
.PP
Global options given with \fB\-\-batch\fR apply to every item; an option an item gives itself
(at any level) wins for that item alone.
\fB\-\-json\-data\fR and \fB\-\-json\-file\fR belong to the items and cannot be given with
\fB\-\-batch\fR; inside an item, \fB\-\-batch\fR and \fB\-\-json\-file \-\fR are refused.
The port is found once, when the first item needs it, and kept for every item that does not
give its own \fB\-\-port\fR.
Each item's request uses a connection of its own and leaves at most once.
.PP
For each item one compact JSON object is written on standard output, a line each, in input order,
as soon as the item and every item before it are done:
.PP
.RS
.nf
{"line":N,"id":.\|.\|.,"exit":E,"status":S,"answer":A}
{"line":N,"id":.\|.\|.,"exit":E,"error":"message"}
{"line":N,"id":.\|.\|.,"exit":E,"output":"text"}
.fi
.RE
.PP
\fBline\fR is the item's line number (blank lines counted); \fBid\fR is there only when the item
gave one; \fBexit\fR is the status a run of the same words on its own would end with (3 under
\fB\-\-fail\fR included).
The first form is written when an answer arrived: \fBstatus\fR is the HTTP status, \fBanswer\fR
the body as a JSON value when it is JSON (its text kept, only the blanks between tokens taken
out), else as a string.
The second is written otherwise: the usage or rule message without the hint to \fB\-\-help\fR,
the refusal, or the failure object's message.
The third holds what a run on its own prints on standard output for help, version or
\fB\-\-dry\-run\fR.
A line that is not JSON, not such an array or object, an empty array, a line that is not UTF\-8,
a line longer than 16 MiB (skipped up to its line feed, never held) and a word holding NUL
are each the second form with exit 2, and the batch goes on.
Keys and passwords of the items appear in no record and no trace line; with \fBQV_DEBUG\fR each
trace line of an item starts with \fBline\fR \fIN\fR\fB:\fR.
.PP
\fB\-\-jobs\fR \fIn\fR (1 to 64, default 1) runs up to \fIn\fR items at once; the records keep
the input order.
Memory follows the items in flight (at most twice \fIn\fR held at once) and their answers, not
the number of items.
The batch keeps going after a failed item; with \fB\-\-fail\-fast\fR no item is started after
the first one that failed, and those in flight finish and are written.
.PP
Exit status: 0 when every item exited 0; 4 when at least one did not (the records say which);
2 when the batch cannot run at all (the file is missing, unreadable or a directory, a bad
\fB\-\-jobs\fR, a command given beside \fB\-\-batch\fR), with one message on standard error and
no record, and also when reading the input or writing the records failed part way.
.PP
Start every environment listed in ids.txt, four at a time, and show the ones that failed:
.PP
.RS
.nf
jq \-Rc '{args: ["env", "start", "\-\-env\-id", .], id: .}' ids.txt |
  qv\-cli \-\-batch \- \-\-jobs 4 | jq \-c 'select(.exit != 0)'
.fi
.RE
)man";

const std::string_view kEnvironment = R"man(.TP
.B QV_PORT
The desktop application's HTTP port, used when \fB\-\-port\fR is not given.
.TP
.B QV_API_KEY
The bearer key, used when \fB\-\-api\-key\fR is not given.
An empty value means no \fBAuthorization\fR header.
.TP
.B QV_IPC_SOCKET
The path of the IPC socket, when set and not empty (default \fI/tmp/Quorvanta\-cli\fR).
The same peer check applies.
.TP
.B QV_DEBUG
When set to anything but the empty text, \fB0\fR, \fBfalse\fR, \fBno\fR or \fBoff\fR (in any
case): a trace on standard error, one line per event, each
starting with \fBqv\-cli: debug:\fR (the version, each port source and why it was passed over,
the request line and headers with the key shown as \fB<redacted>\fR, the body size, the answer's
status line, header count and body size, the time of each phase, and for a failed exchange the
phase it ended in and after how long).
Standard output is unchanged; the key and passwords never appear.
)man";

// The default socket path also stands in the port discovery and environment texts, so a new
// default means changing all three. It is written with \- because a bare hyphen may print as a
// typographic one that does not work when copied. The .PP leaves the indent of the item, so the
// last sentence speaks for the whole program and not for the socket.
const std::string_view kFiles = R"man(.TP
.I /tmp/Quorvanta\-cli
The desktop application's IPC socket, asked for the port (see \fBPORT DISCOVERY\fR);
\fBQV_IPC_SOCKET\fR names another path.
.PP
There are no configuration files; nothing is written to disk.
)man";

// The flags completed with file names are listed by hand, so a new flag that takes a path has to
// be added to the sentence. The index counts from 0 after the program name: in "qv-cli env st" the
// word st has index 1. The protocol of directives and candidates is described here in words only,
// so a change to it has to be repeated in this text.
const std::string_view kShellCompletion = R"man(.PP
The bash, zsh and fish completion files hand the words typed so far to \fBqv\-cli\fR itself, which
answers from its own parser: commands, subcommands and flags (with their help texts in zsh and
fish), \fBtrue\fR and \fBfalse\fR after a boolean, file names, completed by the shell, after
\fB\-\-file\fR, \fB\-\-file\-path\fR, \fB\-\-json\-file\fR and \fB\-\-batch\fR, and nothing a run would refuse at that place.
The words typed so far reach it as the command will get them, quotes and backslashes taken
off; nothing in them is expanded or run.
.PP
The hidden first argument they use,
\fBqv\-cli __complete\fR \fIindex\fR [\fIword\fR .\|.\|.], takes the words after the program name
and the index (from 0) of the one being completed, and prints a line of directives
(\fB:\fR, then \fBfiles\fR when the shell completes file names itself and
\fBprefix=\fR\fItext\fR when the value follows \fItext\fR in the same word), then one candidate
a line, with a tab and its help text after it.
It reads no environment variable, no file and no socket.
)man";

// The table starts right behind this text. tbl recognises .TS only at the start of a line, so the
// closing line feed must stay.
const std::string_view kExitStatusIntro = R"man(.PP
An answer from the desktop application, whatever its HTTP status, is a success,
unless \fB\-\-fail\fR is given.
)man";

// Two lists here belong together: the options whose values are overwritten, and the body members
// shown as redacted. A new secret option that writes a body member has to appear in both. The
// environment text also says how the key is shown in the trace, so the wording of the two should
// move together.
const std::string_view kSecurity = R"man(.PP
The API key is sent as \fBAuthorization: Bearer\fR \fIkey\fR and is never printed, logged or
echoed, in no message of any kind.
Prefer \fBQV_API_KEY\fR to \fB\-\-api\-key\fR: command lines are visible to other users in
process listings.
A key holding a line break or another control character is refused before anything is sent,
so it cannot add headers to the request; so is a key that ends in blanks, is blanks only, or is
longer than a header can carry, since it could not be sent unchanged.
.PP
Once the command line is parsed, the values of secret options (\fB\-\-api\-key\fR, the proxy
\fB\-\-password\fR flags and \fB\-\-encrypt\-key\fR) are overwritten in place, so process
listings show no secret for the rest of the run; the short time before parsing remains, and so
does \fB\-\-json\-data\fR text, for which \fB\-\-json\-file\fR is the answer.
\fB\-\-dry\-run\fR shows the key as \fB<redacted>\fR, and so the value of every body member
named like one a secret option writes (\fBapiKey\fR, \fBpassword\fR, \fBencryptKey\fR, at any
depth), whether the option, \fB\-\-json\-data\fR or \fB\-\-json\-file\fR gave it.
.PP
The IPC socket lives in the world\-writable \fI/tmp\fR, and the port it names receives the key.
An answer from the socket is believed only when the process that owns it runs as the same user
as \fBqv\-cli\fR, or as root; otherwise the port is not found.
.PP
Requests go to 127.0.0.1 only, over plain HTTP.
)man";

// The man delimiter of the raw string is needed here: the text holds a parenthesis followed by a
// quote, as after quorvanta\-key, which would end a plain raw string. \e prints one backslash, so
// '%s\en' reads as '%s\n' on the page, and at the end of a line it shows the shell's continuation.
// A bare backslash there would make roff join the two lines. table_examples() adds its lines
// behind the last block, so that block has to be closed.
const std::string_view kScriptingExamples = R"man(.PP
Start an environment, keeping the key out of the command line:
.PP
.RS
.nf
export QV_API_KEY="$(cat ~/.config/quorvanta\-key)"
qv\-cli env start \-\-env\-id 123 \-\-is\-headless true
.fi
.RE
.PP
Tell an answer from a local failure in a script:
.PP
.RS
.nf
if answer=$(qv\-cli \-\-timeout 5 env status \-\-env\-id 123); then
  printf '%s\en' "$answer" | jq .
else
  echo "no answer (exit status $?)" >&2
fi
.fi
.RE
.PP
Delete several environments; a repeatable flag takes one value each time:
.PP
.RS
.nf
qv\-cli env delete \-i 1001 \-i 1002
.fi
.RE
.PP
Wait up to 20 seconds for a desktop application that is still starting; treat an HTTP error as a failure:
.PP
.RS
.nf
qv\-cli \-\-wait 20 \-\-fail status || exit
.fi
.RE
.PP
See the request a command would send, without sending it:
.PP
.RS
.nf
qv\-cli \-\-dry\-run env start \-\-env\-id 123
.fi
.RE
.PP
Send a body built elsewhere; flags are written over it:
.PP
.RS
.nf
qv\-cli env start \-\-json\-data '{"envId":"1","isHeadless":false}' \e
  \-\-is\-headless true
.fi
.RE
.PP
Send a body kept in a file only you can read, so no process listing shows it:
.PP
.RS
.nf
qv\-cli proxy create \-\-json\-file proxy.json
.fi
.RE
)man";

// .BR sets its arguments in turn bold and roman, which gives a bold name and a plain section
// number. The comma is part of the second argument, because a blank before it would make it a
// third one, set in bold again.
const std::string_view kSeeAlso = R"man(.BR jq (1)
for reading the JSON answers;
.BR bash (1),
.BR zsh (1)
and
.BR fish (1),
whose completion files are installed with \fBqv\-cli\fR.
)man";

}  // namespace qv::docgen
