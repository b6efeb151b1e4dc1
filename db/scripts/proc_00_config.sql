/* Main procedure script, first section: configuration store.
   Later sections (proc_10_* and up) follow in name order. */

CREATE EXCEPTION ORDER_HAS_PAYMENT 'По заказу имеются платежи. Удаление запрещено';

COMMIT;

;------------------------------ spConfigOpen ----------------------------
-- same text as in the configuration script
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spConfigOpen
RETURNS (
  ID      INTEGER,
  PNAME   VARCHAR(32),
  PVALUE  VARCHAR(1024))
AS
BEGIN
  FOR SELECT ID, PNAME, PVALUE
      FROM CONFIG
      INTO :ID, :PNAME, :PVALUE
  DO
    SUSPEND;
END^
SET TERM ; ^

;------------------------------ spConfigOpen2 ---------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spConfigOpen2 (
  ANAME   VARCHAR(32))
RETURNS (
  ID      INTEGER,
  PNAME   VARCHAR(32),
  PVALUE  VARCHAR(1024))
AS
BEGIN
  FOR SELECT ID, PNAME, PVALUE
      FROM CONFIG
      WHERE PNAME = :ANAME
      INTO :ID, :PNAME, :PVALUE
  DO
    SUSPEND;
END^
SET TERM ; ^

;------------------------------ spConfigEdit ----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spConfigEdit (
  OLD_ID  INTEGER,
  PNAME   VARCHAR(32),
  PVALUE  VARCHAR(1024))
RETURNS (
  ID      INTEGER)
AS
BEGIN
  -- a null OLD_ID matches nothing, so it inserts and the trigger draws the key
  UPDATE OR INSERT INTO CONFIG (ID, PNAME, PVALUE)
  VALUES (:OLD_ID, :PNAME, :PVALUE)
  MATCHING (ID)
  RETURNING ID INTO :ID;
  SUSPEND;
END^
SET TERM ; ^

COMMIT;
