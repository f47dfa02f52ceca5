-- The shared message table on a PostgreSQL server.
CREATE TABLE IF NOT EXISTS messages (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    username text,
    message text
);
