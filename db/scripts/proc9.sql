/* Work is given only to employees who still work here: a dismissed one stays
   on his old lines and in the salary journal, but is no longer offered. */

;------------------------------ spGetEmployeeByService ------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spGetEmployeeByService (
  ID_SERV INTEGER)
RETURNS (
  ID        INTEGER,
  EMPL_NAME VARCHAR(128))
AS
BEGIN
  FOR SELECT SE.ID_EMPL, E.EMPL_NAME
      FROM SERVEMPL SE
      LEFT JOIN EMPLS E ON E.ID = SE.ID_EMPL
      WHERE SE.ID_SERV = :ID_SERV
        AND COALESCE(E.ID_ESTAT, 1) <> 2
      INTO :ID, :EMPL_NAME
  DO
    SUSPEND;
END^
SET TERM ; ^

COMMIT;
