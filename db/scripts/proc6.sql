/* Sixth procedure script: a plate is stored the one way (fnPlate) however it
   reaches the table, and a second car never takes a plate already stored. A plate
   left unchanged keeps its stored form, so the cars an upgrade kept apart stay editable. */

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
