-- The shared message table, in an SQLite database file.
CREATE TABLE IF NOT EXISTS Messages (
    ID INTEGER PRIMARY KEY,
    Username TEXT,
    Message TEXT
);
