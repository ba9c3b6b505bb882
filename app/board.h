// board.h -- the world board from the game's side: new best times sent from an outbox, the
// world's top ten on the best-times screen, the command line's --submit, --board, --board-forget
//
// Nothing here waits on the network inside a pass: requests are started and polled
// (platform/net.h). Without a board in the settings nothing here touches the network.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/display.h"

// The board's address ("" none: no network traffic at all) and whether new best times go to it.
void Board_configure(const std::string& url, bool submit);
// Once a pass, in every state: sends what the outbox holds when it is due, picks answers up.
void Board_pass();
// The name entry of a finished game closed and its row was saved with its replay (`row`, 0-4):
// the replay goes into the outbox.
void Board_entryClosed(int row);
// The best-times screen outside a name entry: W (a controller's left shoulder) switches
// between the local table and the world's; drawing comes before the picture is shown.
void Board_tableInput();
void Board_drawTable(Surface* target);
// The line under the local table about the last run sent ("WORLD RANK 17"; "" none).
const std::string& Board_note();

// The command line (exit codes): sends a replay file and prints the answer; prints the
// world's top ten and the player's own row; deletes the player's runs and then the key.
int Board_submitFile(const char* path);
int Board_print();
int Board_forget();

// ------------------------------------------------------------------ the outbox's rules

enum BoardVerdict {
  BOARD_SENT,     // the board has it (200, 202 with a run id): the file leaves the outbox
  BOARD_REFUSED,  // refused for good (400, 409, 413, 422): leaves it, told once
  BOARD_RETRY,    // no answer, 429, 5xx or anything else: stays, tried again after `wait`
};
struct BoardJudgement {
  BoardVerdict verdict;
  uint32_t waitSeconds;  // for BOARD_RETRY
};
// `status` 0 is no answer; `hasId`: the body is JSON with a run id; `attempts`: tries that
// failed before this one. Waits grow 30 s, 60 s, 120 s ... up to an hour; a Retry-After
// longer than that wait is kept (at most a day).
BoardJudgement Board_judge(int status, bool hasId, uint32_t retryAfter, int attempts);

// An outbox file's name carries its state: "<stem>~<failed tries>~<next try, Unix seconds>.wzr".
struct OutboxEntry {
  std::string stem;
  int attempts = 0;
  int64_t nextTry = 0;
};
std::string Outbox_fileName(const OutboxEntry& entry);
bool Outbox_parseName(const std::string& name, OutboxEntry* entry);
