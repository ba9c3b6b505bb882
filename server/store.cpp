// store.cpp -- the database: a pool of connections, the migrations, runs, the queue and the
// board. Every value goes in as a parameter; no SQL is built from what a client sent.
#include <cstdlib>

#include "server/board.h"

// A to_char pattern for ISO 8601 with milliseconds and a Z, applied after AT TIME ZONE 'UTC'.
static const char* kTime = "YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"";  // to_char of a UTC instant
// Every queue change in this file sends NOTIFY on this channel.
static const char* kChannel = "walzenritt_jobs";

// SQLSTATE classes of a database that went away or is shutting down.
static bool lostDatabase(const pqxx::sql_error& e) {
  // Class 08 is a connection exception and class 57 is operator intervention, such as an
  // administrator's shutdown. Both become Unavailable, which the front answers with 503.
  const std::string state = e.sqlstate();
  return state.rfind("08", 0) == 0 || state.rfind("57", 0) == 0;
}

// This opens a connection outside the pool. A failure becomes Unavailable, so main can retry and
// the front can answer 503.
std::unique_ptr<pqxx::connection> Store_connect(Store* s) {
  try {
    return std::make_unique<pqxx::connection>(s->conninfo);
  } catch (const pqxx::broken_connection&) {
    throw Unavailable{};
  }
}

// Runs f on a pooled connection; a connection that broke is dropped and the database
// counts as unavailable.
template <typename F>
static auto pooled(Store* s, F f) -> decltype(f(*(pqxx::connection*)nullptr)) {
  // The pool is LIFO: it takes the last idle connection or opens a new one, and the lock is never
  // held during a query. After success or an ordinary SQL error, the connection goes back if fewer
  // than 64 are idle; otherwise the unique_ptr closes it. After a lost connection or any other
  // exception, it is not returned and is closed on exit. The return type follows f.
  std::unique_ptr<pqxx::connection> c;
  {
    std::lock_guard<std::mutex> hold(s->lock);
    if (!s->idle.empty()) {
      c = std::move(s->idle.back());
      s->idle.pop_back();
    }
  }
  if (!c) c = Store_connect(s);
  auto giveBack = [&]() {
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->idle.size() < 64) s->idle.push_back(std::move(c));
  };
  try {
    auto result = f(*c);
    giveBack();
    return result;
  } catch (const pqxx::broken_connection&) {
    throw Unavailable{};
  } catch (const pqxx::in_doubt_error&) {
    throw Unavailable{};
  } catch (const pqxx::sql_error& e) {
    if (lostDatabase(e)) throw Unavailable{};
    giveBack();
    throw;
  }
}

// This uses its own connection. The advisory lock blocks until no other process is migrating, so
// concurrent starts apply each migration once. Each migration and its schema_migrations row commit
// together through an explicit BEGIN/COMMIT, so a failing one leaves no row and runs again on the
// next start. The version is the name's leading digits: "12_x" gives 12, and a name without them
// gives 0.
void Store_migrate(Store* s) {
  std::unique_ptr<pqxx::connection> c = Store_connect(s);
  pqxx::nontransaction n(*c);
  n.exec("SELECT pg_advisory_lock(7301234567)");
  try {
    n.exec("CREATE TABLE IF NOT EXISTS schema_migrations ("
           "version integer PRIMARY KEY, name text NOT NULL, applied_at timestamptz NOT NULL DEFAULT now())");
    for (int i = 0; i < boardMigrationCount; i++) {
      const long version = std::strtol(boardMigrations[i].name, nullptr, 10);
      if (!n.exec_params("SELECT 1 FROM schema_migrations WHERE version = $1", version).empty()) continue;
      n.exec("BEGIN");
      n.exec(boardMigrations[i].text);
      n.exec_params("INSERT INTO schema_migrations (version, name) VALUES ($1, $2)", version,
                    std::string(boardMigrations[i].name));
      n.exec("COMMIT");
    }
  } catch (...) {
    try {
      n.exec("ROLLBACK");
      n.exec("SELECT pg_advisory_unlock(7301234567)");
    } catch (...) {
    }
    throw;
  }
  n.exec("SELECT pg_advisory_unlock(7301234567)");
}

// Hashes and replays are passed as bytea, so zero bytes survive.
static pqxx::binarystring binary(const std::string& bytes) {
  return pqxx::binarystring(bytes.data(), bytes.size());
}

// The no-op DO UPDATE makes RETURNING yield the player's id whether the row is new or existing. A
// run insert that hits a conflict returns nothing: the transaction is aborted, undoing the player
// insert too, and the stored status is read in a new one ("pending" if that row is gone).
// Otherwise the job and NOTIFY join the same transaction, and NOTIFY is delivered only on commit.
bool Store_addRun(Store* s, const NewRun& run, std::string* status) {
  return pooled(s, [&](pqxx::connection& c) {
    pqxx::work w(c);
    const pqxx::row player = w.exec_params1(
        "INSERT INTO players (key_hash) VALUES ($1) "
        "ON CONFLICT (key_hash) DO UPDATE SET key_hash = EXCLUDED.key_hash RETURNING id",
        binary(run.keyHash));
    const pqxx::result added = w.exec_params(
        "INSERT INTO runs (id, sha256, player_id, rules, format, name, time_hundredths, replay) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING RETURNING id",
        run.id, binary(run.sha256), player[0].as<long>(), run.rules, run.format, run.name, run.time,
        binary(run.replay));
    if (added.empty()) {
      w.abort();
      pqxx::work r(c);
      const pqxx::result there = r.exec_params("SELECT status FROM runs WHERE sha256 = $1", binary(run.sha256));
      *status = there.empty() ? "pending" : there[0][0].as<std::string>();
      return false;
    }
    w.exec_params("INSERT INTO jobs (run_id) VALUES ($1)", run.id);
    w.exec(std::string("NOTIFY ") + kChannel);
    w.commit();
    *status = "pending";
    return true;
  });
}

std::string Store_runStatus(Store* s, const std::string& sha256) {
  return pooled(s, [&](pqxx::connection& c) {
    pqxx::read_transaction r(c);
    const pqxx::result there = r.exec_params("SELECT status FROM runs WHERE sha256 = $1", binary(sha256));
    return there.empty() ? std::string() : there[0][0].as<std::string>();
  });
}

static std::string jsonOrNull(const pqxx::field& f) { return f.is_null() ? "null" : Board_json(f.as<std::string>()); }
static std::string numberOrNull(const pqxx::field& f) { return f.is_null() ? "null" : f.as<std::string>(); }

// Rank exists only when the run has a board row. It is 1 plus the same-rules rows before it in
// (time, verified_at, run_id) order, so two faster rows give rank 3. A verified run that is not
// its player's best has no board row and gets rank null, as does a pending one.
std::string Store_runJson(Store* s, const std::string& id) {
  return pooled(s, [&](pqxx::connection& c) {
    pqxx::read_transaction r(c);
    const pqxx::result rows = r.exec_params(
        "SELECT r.id, r.status, r.name, r.time_hundredths, r.rules, "
        "  CASE WHEN b.run_id IS NULL THEN NULL ELSE (SELECT 1 + count(*) FROM board o WHERE o.rules = b.rules "
        "    AND (o.time_hundredths, o.verified_at, o.run_id) < (b.time_hundredths, b.verified_at, b.run_id)) END, "
        "  r.reason, to_char(r.submitted_at AT TIME ZONE 'UTC', $2), to_char(r.verified_at AT TIME ZONE 'UTC', $2) "
        "FROM runs r LEFT JOIN board b ON b.run_id = r.id WHERE r.id = $1",
        id, std::string(kTime));
    if (rows.empty()) return std::string();
    const pqxx::row& row = rows[0];
    // Numeric columns are inserted as database text; strings go through Board_json; nullable
    // columns through the two helpers.
    return "{\"id\": " + Board_json(row[0].as<std::string>()) + ", \"status\": " + Board_json(row[1].as<std::string>()) +
           ", \"name\": " + Board_json(row[2].as<std::string>()) + ", \"time_hundredths\": " + row[3].as<std::string>() +
           ", \"rules\": " + row[4].as<std::string>() + ", \"rank\": " + numberOrNull(row[5]) +
           ", \"reason\": " + jsonOrNull(row[6]) + ", \"submitted_at\": " + jsonOrNull(row[7]) +
           ", \"verified_at\": " + jsonOrNull(row[8]) + "}";
  });
}

bool Store_replay(Store* s, const std::string& id, std::string* bytes) {
  return pooled(s, [&](pqxx::connection& c) {
    pqxx::read_transaction r(c);
    const pqxx::result rows = r.exec_params("SELECT replay FROM runs WHERE id = $1", id);
    if (rows.empty()) return false;
    *bytes = pqxx::binarystring(rows[0][0]).str();
    return true;
  });
}

// The rows as JSON, ranked from `first` on in their order; with `own`, each row says whether
// it is that rank's (the player's).
static std::string boardRows(const pqxx::result& rows, long first, long own = 0) {
  std::string out = "[";
  long rank = first;
  for (const pqxx::row& row : rows) {
    if (out.size() > 1) out += ", ";
    if (own) out += std::string("{\"own\": ") + (rank == own ? "true" : "false") + ", ";
    else out += "{";
    out += "\"rank\": " + std::to_string(rank++) + ", \"name\": " + Board_json(row[0].as<std::string>()) +
           ", \"time_hundredths\": " + row[1].as<std::string>() + ", \"id\": " + Board_json(row[2].as<std::string>()) +
           ", \"verified_at\": " + Board_json(row[3].as<std::string>()) + "}";
  }
  return out + "]";
}

// `top` is the first `limit` rows, ranked from 1. With a key, `above` is the number of rows
// strictly before the player's row. The window starts at max(0, above-2) and ends two rows after
// the player. For example, above=10 reads from offset 8 with limit 5, giving ranks 9 to 13 with 11
// marked own; above=1 reads from 0 with limit 4. A player with no row for these rules gets
// "around": [].
std::string Store_boardJson(Store* s, long rules, long limit, const std::string* keyHash) {
  return pooled(s, [&](pqxx::connection& c) {
    // One statement alone needs no transaction of its own (a round trip each for its start and
    // end); the player's row and its neighbours are read in one snapshot.
    std::unique_ptr<pqxx::transaction_base> t;
    if (keyHash) t = std::make_unique<pqxx::read_transaction>(c);
    else t = std::make_unique<pqxx::nontransaction>(c);
    pqxx::transaction_base& r = *t;
    // In the board's index order: the rank is the place in this order.
    const std::string select =
        "SELECT r.name, b.time_hundredths, b.run_id, to_char(b.verified_at AT TIME ZONE 'UTC', $2) "
        "FROM (SELECT * FROM board WHERE rules = $1 ORDER BY time_hundredths, verified_at, run_id OFFSET $3 LIMIT $4) b "
        "JOIN runs r ON r.id = b.run_id ORDER BY b.time_hundredths, b.verified_at, b.run_id";
    const pqxx::result top = r.exec_params(select, rules, std::string(kTime), 0L, limit);
    std::string out = "{\"rules\": " + std::to_string(rules) + ", \"rows\": " + boardRows(top, 1);
    if (keyHash) {
      const pqxx::result mine = r.exec_params(
          "SELECT (SELECT count(*) FROM board o WHERE o.rules = b.rules "
          "  AND (o.time_hundredths, o.verified_at, o.run_id) < (b.time_hundredths, b.verified_at, b.run_id)) "
          "FROM board b JOIN players p ON p.id = b.player_id WHERE b.rules = $1 AND p.key_hash = $2",
          rules, binary(*keyHash));
      std::string around = "[]";
      if (!mine.empty()) {
        const long above = mine[0][0].as<long>();
        const long from = above > BOARD_AROUND ? above - BOARD_AROUND : 0;
        around = boardRows(r.exec_params(select, rules, std::string(kTime), from, above - from + 1 + BOARD_AROUND),
                           from + 1, above + 1);
      }
      out += ", \"around\": " + around;
    }
    return out + "}";
  });
}

// pooled needs a value to return, so this returns 0. What happens to the player's runs and board
// rows depends on the schema's foreign keys.
void Store_deletePlayer(Store* s, const std::string& keyHash) {
  pooled(s, [&](pqxx::connection& c) {
    pqxx::work w(c);
    w.exec_params("DELETE FROM players WHERE key_hash = $1", binary(keyHash));
    w.commit();
    return 0;
  });
}

long Store_queueLength(Store* s) {
  return pooled(s, [&](pqxx::connection& c) {
    pqxx::read_transaction r(c);
    // Leased jobs are counted too: they are runs in verification.
    return r.exec("SELECT count(*) FROM jobs")[0][0].as<long>();
  });
}

// Any exception, Unavailable included, counts as unhealthy.
bool Store_healthy(Store* s) {
  try {
    return pooled(s, [&](pqxx::connection& c) {
      pqxx::nontransaction n(c);
      n.exec("SELECT 1");
      return true;
    });
  } catch (...) {
    return false;
  }
}

// This takes the oldest job that is unleased or whose lease has run out. SKIP LOCKED lets
// concurrent workers take different rows without waiting. The incremented attempts count, together
// with the worker name, identifies this claim: finish and release act only when both still match.
// It commits at once so others see the lease, and it fetches the replay in the same statement.
bool Store_claim(pqxx::connection& c, const std::string& worker, int leaseSeconds, Claim* claim) {
  pqxx::work w(c);
  const pqxx::result rows = w.exec_params(
      "UPDATE jobs SET attempts = attempts + 1, worker = $1, lease_until = now() + make_interval(secs => $2) "
      "WHERE run_id = (SELECT run_id FROM jobs WHERE lease_until IS NULL OR lease_until < now() "
      "  ORDER BY queued_at FOR UPDATE SKIP LOCKED LIMIT 1) "
      "RETURNING run_id, attempts, (SELECT replay FROM runs WHERE runs.id = jobs.run_id)",
      worker, leaseSeconds);
  w.commit();
  if (rows.empty()) return false;
  claim->runId = rows[0][0].as<std::string>();
  claim->attempts = rows[0][1].as<long>();
  claim->replay = pqxx::binarystring(rows[0][2]).str();
  return true;
}

bool Store_finish(pqxx::connection& c, const Claim& claim, const std::string& worker, bool verified,
                  const std::string& reason) {
  pqxx::work w(c);
  // If the lease ran out and the run was claimed again, this claim's attempts or worker no longer
  // match, so nothing is written.
  if (w.exec_params("DELETE FROM jobs WHERE run_id = $1 AND worker = $2 AND attempts = $3 RETURNING run_id",
                    claim.runId, worker, claim.attempts)
          .empty())
    return false;  // the lease ran out and another worker has the run
  // Only a pending run changes, so a decided status is never overwritten. An empty reason is
  // stored as NULL. clock_timestamp is the moment of the update, not the start of the transaction.
  const pqxx::result run = w.exec_params(
      "UPDATE runs SET status = $2, reason = NULLIF($3, ''), verified_at = clock_timestamp() "
      "WHERE id = $1 AND status = 'pending' RETURNING player_id, rules, time_hundredths, verified_at",
      claim.runId, std::string(verified ? "verified" : "refused"), verified ? std::string() : reason);
  if (verified && !run.empty()) {
    // The player's best run stays; an equal time keeps the earlier verification.
    w.exec_params(
        "INSERT INTO board (rules, player_id, run_id, time_hundredths, verified_at) VALUES ($1, $2, $3, $4, $5) "
        "ON CONFLICT (rules, player_id) DO UPDATE SET run_id = EXCLUDED.run_id, "
        "  time_hundredths = EXCLUDED.time_hundredths, verified_at = EXCLUDED.verified_at "
        "WHERE EXCLUDED.time_hundredths < board.time_hundredths",
        run[0][1].as<long>(), run[0][0].as<long>(), claim.runId, run[0][2].as<long>(), run[0][3].as<std::string>());
  }
  w.commit();
  return true;
}

// The lease is cleared only if this claim still holds it. Attempts stay counted, so each release
// moves the run closer to the attempt limit. NOTIFY lets a waiting worker pick it up at once.
void Store_release(pqxx::connection& c, const Claim& claim, const std::string& worker) {
  pqxx::work w(c);
  w.exec_params("UPDATE jobs SET lease_until = NULL, worker = NULL WHERE run_id = $1 AND worker = $2 AND attempts = $3",
                claim.runId, worker, claim.attempts);
  w.exec(std::string("NOTIFY ") + kChannel);
  w.commit();
}

// This clears expired leases of every worker and leaves their attempt counts as they are. It
// notifies only when at least one job was returned.
long Store_reap(pqxx::connection& c) {
  pqxx::work w(c);
  const pqxx::result rows =
      w.exec("UPDATE jobs SET lease_until = NULL, worker = NULL WHERE lease_until < now() RETURNING run_id");
  if (!rows.empty()) w.exec(std::string("NOTIFY ") + kChannel);
  w.commit();
  return (long)rows.size();
}
