/* New rows begun on a workstation and not yet accepted or given up there: the
   attachment and user that began each, so that a later start can tell a row
   left behind by a workstation that ended from one still being filled in.
   ATT_ID is a NUMERIC(18): attachment numbers are 64-bit, this database is
   dialect 1. */

CREATE TABLE NEW_ROWS (
  SET_NAME  VARCHAR(31) NOT NULL,
  ROW_ID    INTEGER NOT NULL,
  ATT_ID    NUMERIC(18, 0) NOT NULL,
  ATT_USER  VARCHAR(63),
  MADE_AT   TIMESTAMP,
  CONSTRAINT PK_NEW_ROWS PRIMARY KEY (SET_NAME, ROW_ID));

COMMIT;
