// replay.h -- whole games run headless on a clock of our own: a bot that plays, a
// recorder of its input, and a player of recorded input, with a summary of the end state
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace replay {

// The input of one pass of the main loop.
struct PassInput {
  std::vector<uint8_t> keys;  // old keyboard codes held
  uint8_t buttons = 0;        // bit 0 left, bit 1 right
  int32_t dx = 0, dy = 0;     // mouse motion
};

// Starts the game headless (dummy drivers, our clock, messages captured). False on failure.
bool start();
// Shuts the game down (the end picture's wait passes at once) and restores the clock.
void stop();

// One iteration of the main loop with this input held.
void step(const PassInput& in);

// What the bot does in the current state: aim at the nearest driving car, fire, drive at it;
// on the best-times screen type "BOT", then Return, then Escape.
PassInput botInput();

// The end state: time entered, cars, tank, shells, hemp field, explosion, and a hash of
// every pass's battlefield.
std::string summary();
// Folds the battlefield of this pass into the running hash.
void traceFrame();

std::string format(const std::vector<PassInput>& passes);
bool parse(const std::string& text, std::vector<PassInput>* passes);

// The input of one pass as a keyboard and a mouse hand it on: a key goes down when it is first
// held and up when it is let go; buttons likewise; motion as one event. Then one iteration of
// the main loop. (step() sets the input table directly and is never recorded; this goes
// through the devices' seam, as a player's input does.)
void stepThroughDevices(const PassInput& in);

// A whole game through the devices: the bot (after `idlePasses` passes of play doing nothing,
// and pressing P for `pausePasses` passes from pass `pauseAt` of play), then `name` typed on
// the best times and Return, then the keys of `after`, one a pass; stops once the program
// quits or 10 passes after the last key. `each` runs after every pass, if given.
struct Plan {
  std::string name = "BOT";
  std::vector<uint8_t> after;
  int idlePasses = 0;
  int pauseAt = -1, pausePasses = 0;
  void (*each)(int playPass) = nullptr;
  uint8_t (*keyOf)(uint8_t dik) = nullptr;  // the key the player presses for the bot's key
};
void playThroughDevices(const Plan& plan);

// Plays the bot until the program quits (at most maxPasses), recording its input.
// Returns false if it did not finish.
bool recordGame(std::vector<PassInput>* passes, int maxPasses);
// Plays recorded input; false if the program did not quit at the recording's end.
bool playGame(const std::vector<PassInput>& passes);

}  // namespace replay
