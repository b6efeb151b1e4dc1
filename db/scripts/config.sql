/* Configuration store: runs once, right after the database file is created.
   Everything else arrives later through the upgrade files, which read
   VERSION_INFO from here. */

;-------------------------------- CONFIG --------------------------------
CREATE TABLE CONFIG (
  ID      INTEGER NOT NULL PRIMARY KEY,
  PNAME   VARCHAR(32),
  PVALUE  VARCHAR(1024)
);

CREATE GENERATOR GEN_CONFIG;

SET TERM ^ ;
CREATE TRIGGER INS_CONFIG FOR CONFIG
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_CONFIG, 1);
END^
SET TERM ; ^

INSERT INTO CONFIG (PNAME, PVALUE) VALUES ('REPORTSNUM', '1-');
INSERT INTO CONFIG (PNAME, PVALUE) VALUES ('ORDERSNUM', 'A-');
-- ORDERSPOSTFIX always names the number the next order will get
INSERT INTO CONFIG (PNAME, PVALUE) VALUES ('ORDERSPOSTFIX', '001');

COMMIT;

;------------------------------ spConfigOpen ----------------------------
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

COMMIT;
