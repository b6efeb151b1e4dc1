/* Sixth procedure script: a plate is stored the one way (fnPlate) however it
   reaches the table, and a second car never takes a plate already stored. A plate
   left unchanged keeps its stored form, so the cars an upgrade kept apart stay editable.
   The car's Edit and the look-up by plate find a car by its plate typed in either
   layout or case. */

;------------------------------ AUTO_PLATE ------------------------------
SET TERM ^ ;
CREATE OR ALTER TRIGGER AUTO_PLATE FOR AUTO
ACTIVE BEFORE INSERT OR UPDATE POSITION 10
AS
BEGIN
  IF (INSERTING OR NEW.GOSNUM IS DISTINCT FROM OLD.GOSNUM) THEN
  BEGIN
    NEW.GOSNUM = fnPlate(NEW.GOSNUM);
    IF (COALESCE(NEW.GOSNUM, '') <> '' AND
        EXISTS (SELECT ID FROM AUTO WHERE ID <> NEW.ID AND GOSNUM = NEW.GOSNUM)) THEN
      EXCEPTION PLATE_TAKEN;
  END
END^
SET TERM ; ^

COMMIT;

;------------------------------ CARS ------------------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spAutoEdit (
  OLD_ID   INTEGER,
  GOSNUM   VARCHAR(32),
  ID_CUST  INTEGER,
  ID_MODEL INTEGER,
  ID_COLOR INTEGER,
  VIN      VARCHAR(50),
  DRIVE    VARCHAR(50),
  COMMENT  VARCHAR(1024))
RETURNS (
  ID INTEGER)
AS
BEGIN
  ID = NULL;
  GOSNUM = fnPlate(GOSNUM);
  IF (GOSNUM IS NULL OR GOSNUM = '') THEN
    ID = OLD_ID;
  ELSE
    SELECT ID FROM AUTO WHERE GOSNUM = :GOSNUM INTO :ID;
  UPDATE OR INSERT INTO AUTO (ID, GOSNUM, ID_MODEL, ID_COLOR, VIN, DRIVE, COMMENT)
  VALUES (:ID, :GOSNUM, :ID_MODEL, :ID_COLOR, :VIN, :DRIVE, :COMMENT)
  MATCHING (ID)
  RETURNING ID INTO :ID;
END^

CREATE OR ALTER PROCEDURE spGetAutoFromGosnum (
  GOSNUM VARCHAR(32))
RETURNS (
  ID INTEGER)
AS
BEGIN
  ID = NULL;
  SELECT ID FROM AUTO WHERE GOSNUM = fnPlate(:GOSNUM) INTO :ID;
END^
SET TERM ; ^

COMMIT;
