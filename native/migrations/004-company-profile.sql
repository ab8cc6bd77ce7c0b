-- description: company profile
CREATE TABLE company (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  name TEXT NOT NULL,
  user_name TEXT NOT NULL DEFAULT ''
);

INSERT INTO company (id, name) VALUES (1, 'My Company');
