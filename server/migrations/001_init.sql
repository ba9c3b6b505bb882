-- The players, their runs (with the replay's bytes), the queue of runs to verify and the
-- board: each player's best verified run per rules of play.
CREATE TABLE players (
  id         bigserial PRIMARY KEY,
  key_hash   bytea NOT NULL UNIQUE,          -- SHA-256 of the player's key
  created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE runs (
  id              text PRIMARY KEY,          -- first 24 hex digits of the file's SHA-256
  sha256          bytea NOT NULL UNIQUE,
  player_id       bigint NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  rules           integer NOT NULL,
  format          integer NOT NULL,
  name            text NOT NULL,
  time_hundredths integer NOT NULL,
  status          text NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'verified', 'refused')),
  reason          text,
  submitted_at    timestamptz NOT NULL DEFAULT now(),
  verified_at     timestamptz,
  replay          bytea NOT NULL
);
CREATE INDEX runs_player ON runs (player_id);

-- Kept small: a row lives only while its run waits for or is in verification.
CREATE TABLE jobs (
  run_id      text PRIMARY KEY REFERENCES runs(id) ON DELETE CASCADE,
  attempts    integer NOT NULL DEFAULT 0,    -- claims so far
  lease_until timestamptz,                   -- null: waiting; else claimed until then
  worker      text,
  queued_at   timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX jobs_waiting ON jobs (queued_at) WHERE lease_until IS NULL;

CREATE TABLE board (
  rules           integer NOT NULL,
  player_id       bigint NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  run_id          text NOT NULL REFERENCES runs(id) ON DELETE CASCADE,
  time_hundredths integer NOT NULL,
  verified_at     timestamptz NOT NULL,
  PRIMARY KEY (rules, player_id)
);
CREATE INDEX board_order ON board (rules, time_hundredths, verified_at, run_id);
