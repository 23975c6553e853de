-- master.temp.db: the copy of master.db that an employee download fills
-- before it replaces master.db; the same tables.
.read master.sql
